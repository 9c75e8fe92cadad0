#include "iface_kinds.h"

#include <QStringListModel>

namespace kr::iface {

std::shared_ptr<QAbstractItemModel> empty_model() {
  // One per call site's window: models are QObjects and must not outlive the application object.
  return std::make_shared<QStringListModel>();
}

}  // namespace kr::iface
