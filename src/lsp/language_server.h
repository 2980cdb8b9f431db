#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/assembler_state.h"
#include "core/run_settings.h"
#include "lsp/message_reader.h"
#include "lsp/text_positions.h"
#include "lsp/workspace_files.h"

namespace korvix::lsp {

// What korvix-lsp was started with.
struct ServerOptions {
  RunSettings Settings;       // -I, -D, --page-jumps: as on the command line
  std::string WorkingFolder;  // --cwd, absolute; empty when not given
  int DebounceMilliseconds = 0;
};

// A place in a source, by resolved path, line and byte column (from 1).
struct Place {
  std::string File;
  int32_t Line = 0;
  int32_t Column = 0;
  bool operator==(const Place&) const = default;
  auto operator<=>(const Place&) const = default;
};

// What one run of a main source left for the requests: where each symbol
// is defined and used, its value, the words of the lines, the files read.
struct RunResult {
  struct Symbol {
    std::string Name;
    bool Label = true;  // else an EQU symbol
    std::optional<int32_t> Value;
    std::vector<Place> Definitions;
    std::vector<Place> Uses;
  };
  struct PlacedWord {
    int32_t Address = 0;
    int32_t Word = 0;
    std::string Translation;
  };
  std::string Main;
  std::vector<Diagnostic> Diagnostics;  // files resolved
  std::vector<Symbol> Symbols;
  std::map<std::string, size_t> SymbolIndex;  // upper-cased name to its place in Symbols
  std::map<std::pair<std::string, int32_t>, std::vector<PlacedWord>> Lines;
  std::map<std::pair<std::string, int32_t>, std::string> Includes;  // INCLUDE line to the file it opened
  std::map<std::string, std::shared_ptr<const std::string>> Files;  // every file read, by resolved path

  const Symbol* Find(std::string_view name) const;
};

// The language server without its process: bytes of the protocol in,
// framed messages out. Changes are assembled when RunPending is called
// (the process does so once no more input is waiting), and before any
// request that needs the result of a run.
class LanguageServer {
 public:
  using Sink = std::function<void(std::string_view)>;
  LanguageServer(ServerOptions options, FileAccess& disk, Sink output, Sink log);
  ~LanguageServer();

  void Receive(std::string_view bytes);
  void HandleMessage(std::string_view json);
  bool HasPendingRuns() const { return !dirty_.empty(); }
  void RunPending();

  bool ExitRequested() const { return exitRequested_; }
  // 0 after shutdown and exit, 1 for an exit without shutdown.
  int ExitStatus() const { return shutdown_ ? 0 : 1; }
  int DebounceMilliseconds() const { return options_.DebounceMilliseconds; }

 private:
  struct Document {
    std::string Uri;
    std::string Path;
    std::string Text;
    int64_t Version = 0;
  };

  void Send(const nlohmann::json& message);
  void Reply(const nlohmann::json& id, nlohmann::json result);
  void ReplyError(const nlohmann::json& id, int code, const std::string& message);
  void Dispatch(const nlohmann::json& message);
  nlohmann::json Request(const std::string& method, const nlohmann::json& params);
  void Notification(const std::string& method, const nlohmann::json& params);

  nlohmann::json Initialize(const nlohmann::json& params);
  void DidOpen(const nlohmann::json& params);
  void DidChange(const nlohmann::json& params);
  void DidClose(const nlohmann::json& params);
  void Touch(const std::string& path);

  nlohmann::json Hover(const nlohmann::json& params);
  nlohmann::json Definition(const nlohmann::json& params);
  nlohmann::json References(const nlohmann::json& params, bool highlight);
  nlohmann::json Rename(const nlohmann::json& params);
  nlohmann::json DocumentSymbols(const nlohmann::json& params);
  nlohmann::json Completion(const nlohmann::json& params);
  nlohmann::json CodeActions(const nlohmann::json& params);

  void Assemble(const std::string& main);
  void PublishDiagnostics();
  bool IsIncluded(const std::string& path) const;
  const RunResult* ResultFor(const std::string& path) const;
  std::string BaseFolderFor(const std::string& path) const;

  Document& DocumentOf(const nlohmann::json& params);
  // The text of a file as the last run read it, else as open, else empty.
  std::string_view TextOf(const std::string& path, const RunResult* result) const;
  nlohmann::json Position(std::string_view line, int32_t lineNumber, size_t byte) const;
  nlohmann::json WordRange(const std::string& file, int32_t line, int32_t column, const RunResult* result) const;
  nlohmann::json Location(const Place& place, const RunResult* result) const;
  nlohmann::json DiagnosticJson(const Diagnostic& diagnostic, const RunResult& result) const;
  // The word under the position of a request, and its line.
  struct Cursor {
    Document* Doc = nullptr;
    const RunResult* Result = nullptr;
    int32_t Line = 0;  // from 1
    std::string_view LineText;
    std::optional<LineWord> Word;
  };
  Cursor CursorOf(const nlohmann::json& params);
  std::string ShownPath(const std::string& path) const;

  ServerOptions options_;
  Sink output_;
  Sink log_;
  MessageReader reader_;
  WorkspaceFiles files_;
  std::unique_ptr<AssemblerState> state_;
  PositionEncoding encoding_ = PositionEncoding::Utf16;
  std::string workspaceFolder_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exitRequested_ = false;
  std::map<std::string, Document> documents_;  // by resolved path
  std::map<std::string, std::string> uriPaths_;  // URI to resolved path
  std::vector<std::string> openOrder_;
  std::map<std::string, RunResult> results_;  // by main source
  std::set<std::string> dirty_;                // main sources to assemble
  std::map<std::string, std::string> published_;  // URI to the diagnostics last sent
  // The lines of the texts looked at since the last change, by where the text is.
  mutable std::map<std::pair<const char*, size_t>, LineIndex> lineCache_;
  const LineIndex& LinesOf(std::string_view text) const;
};

}  // namespace korvix::lsp
