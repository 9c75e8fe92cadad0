#pragma once
// Texts the forms hand to assistive technology: a pasted playlist link with its credentials masked by the
// one URL-masking helper, so a screen reader never reads a password aloud.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace kr {

QString masked_link_text(const QString& link);

class FormText : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QString masked_link(const QString& link) { return masked_link_text(link); }
};

}  // namespace kr
