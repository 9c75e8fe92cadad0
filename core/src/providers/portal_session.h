#pragma once

// A portal's session as the program keeps it: the portal kind's `ProviderSession`.

#include <string>
#include <utility>
#include <vector>

#include "providers/reach.h"
#include "stalker/session.h"

namespace kr {

class PortalSession final : public ProviderSession {
 public:
  explicit PortalSession(StalkerSessionPtr session) : portal(std::move(session)) {}
  // The box's MAC address and device texts.
  std::vector<std::string> secrets() const override {
    std::vector<std::string> out;
    for (const std::string* text :
         {&portal->mac, &portal->serial, &portal->device_id, &portal->device_id2, &portal->signature})
      if (!text->empty()) out.push_back(*text);
    return out;
  }

  const StalkerSessionPtr portal;
};

}  // namespace kr
