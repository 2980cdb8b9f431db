// Interruption on Windows. Ctrl-C, Ctrl-Break and closing the console call a
// handler on a thread of its own, while the run goes on: the handler takes
// the registry's lock, which TemporaryGuard holds around every create and
// rename of a temporary, removes the temporaries and ends the process.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/temporary_files.h"
#include "core/wide_text.h"

namespace korvix {
namespace {

constexpr size_t RegistrySlots = 16;
struct RegisteredTemporary {
  bool Used = false;
  std::wstring Path;
};

// A registering run holds the lock through its guard and takes it again in
// RegisterTemporary: recursive.
std::recursive_mutex& RegistryLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::array<RegisteredTemporary, RegistrySlots>& Registry() {
  static std::array<RegisteredTemporary, RegistrySlots> registry;
  return registry;
}

// The status a console program ends with when Ctrl-C stops it.
constexpr UINT InterruptedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

BOOL WINAPI RemoveTemporariesAndExit(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  // The lock is never released: the run stops at its next guard, and the
  // process ends here.
  RegistryLock().lock();
  for (const RegisteredTemporary& temporary : Registry()) {
    if (temporary.Used) ::DeleteFileW(temporary.Path.c_str());
  }
  ::ExitProcess(InterruptedStatus);
}

}  // namespace

int RegisterTemporary(const std::string& path) noexcept {
  try {
    std::lock_guard<std::recursive_mutex> hold(RegistryLock());
    for (size_t slot = 0; slot < RegistrySlots; ++slot) {
      RegisteredTemporary& temporary = Registry()[slot];
      if (temporary.Used) continue;
      temporary.Path = WideFromUtf8(path);
      temporary.Used = true;
      return static_cast<int>(slot);
    }
  } catch (...) {
    // Out of memory: the temporary survives an interruption, as after SIGKILL.
  }
  return -1;
}

void ReleaseTemporary(int slot) noexcept {
  if (slot < 0 || static_cast<size_t>(slot) >= RegistrySlots) return;
  std::lock_guard<std::recursive_mutex> hold(RegistryLock());
  Registry()[static_cast<size_t>(slot)].Used = false;
}

TemporaryGuard::TemporaryGuard() noexcept { RegistryLock().lock(); }

TemporaryGuard::~TemporaryGuard() { RegistryLock().unlock(); }

void RemoveTemporariesOnInterrupt() { ::SetConsoleCtrlHandler(RemoveTemporariesAndExit, TRUE); }

void OpenMissingStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    // -1: closed; -2: no stream behind it (a program started without a console).
    const intptr_t handle = ::_get_osfhandle(descriptor);
    if (handle != -1 && handle != -2) continue;
    const int opened = ::_open("NUL", descriptor == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened < 0) continue;
    if (opened != descriptor) {
      ::_dup2(opened, descriptor);
      ::_close(opened);
    }
  }
}

}  // namespace korvix
