// korvix-lsp: the language server on standard input and output.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iostream>

#include "core/file_access.h"
#include "lsp/language_server.h"
#include "lsp/server_options.h"

namespace {

bool WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvix;
  std::error_code error;
  const std::string current = std::filesystem::current_path(error).string();
  auto parsed = lsp::ParseServerOptions(argc, argv, current);
  if (auto* exit = std::get_if<lsp::OptionsExit>(&parsed)) {
    std::cout << exit->StandardOutput;
    std::cerr << exit->StandardError;
    return exit->Status;
  }
  std::signal(SIGPIPE, SIG_IGN);
  DiskFileAccess disk;
  bool outputBroken = false;
  lsp::LanguageServer server(
      std::get<lsp::ServerOptions>(std::move(parsed)), disk,
      [&outputBroken](std::string_view bytes) {
        if (!outputBroken && !WriteAll(bytes)) outputBroken = true;
      },
      [](std::string_view text) { std::cerr << "korvix-lsp: " << text << std::endl; });

  // Changes that arrive while a run goes wait in the pipe and are read
  // together afterwards: the next run takes them all.
  static char buffer[1 << 16];
  while (!outputBroken) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int timeout = server.HasPendingRuns() ? server.DebounceMilliseconds() : -1;
    const int ready = ::poll(&input, 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      server.RunPending();
      continue;
    }
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (count == 0) break;
    server.Receive(std::string_view(buffer, static_cast<size_t>(count)));
    if (server.ExitRequested()) return server.ExitStatus();
  }
  return 1;
}
