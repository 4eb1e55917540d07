#pragma once
// Seams whose members are registered by different subsystems: each registration sets only the
// members it fills, so one subsystem's registration does not reset another's.
#include <utility>

namespace fenrik {

// Moves every non-empty member of incoming into now; the empty ones leave now's as they are.
template <class Services, class... Members>
void MergeRegisteredMembers(Services& now, Services& incoming, Members Services::*... members) {
  ((incoming.*members ? void(now.*members = std::move(incoming.*members)) : void()), ...);
}

}  // namespace fenrik
