/*
 * Keeps one process-wide function pointer, null by default, and beforeChange calls it when set.
 */
#include "host/files/change_hook.h"

namespace vestibar {
namespace {

ChangeHook hook = nullptr;

}  // namespace

void setChangeHook(ChangeHook newHook) { hook = newHook; }

void beforeChange(Change change, const std::filesystem::path& path) {
  if (hook != nullptr) hook(change, path);
}

}  // namespace vestibar
