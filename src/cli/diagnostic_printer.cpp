#include "cli/diagnostic_printer.h"

#include "core/ascii_text.h"

namespace korvix::cli {
namespace {

// The SGR codes GCC uses by default, so that a terminal shows the same
// colours for our diagnostics as for a compiler's.
constexpr std::string_view LocusColor = "\033[1m";
constexpr std::string_view ErrorColor = "\033[1;31m";
constexpr std::string_view WarningColor = "\033[1;35m";
constexpr std::string_view NoteColor = "\033[1;36m";
constexpr std::string_view ResetColor = "\033[0m";

constexpr std::string_view IncludedFirst = "In file included from ";
constexpr std::string_view IncludedFurther = "                 from ";

// A terminal would not show a tab or another control byte as it is, and
// may show bytes above 126 as anything.
std::string Visible(std::string_view text) { return ShowControlBytes(text, HighBytes::AsCodes); }

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

bool ColorWanted(ColorChoice choice, bool isTerminal, const char* noColor, const char* term) {
  switch (choice) {
    case ColorChoice::Always:
      return true;
    case ColorChoice::Never:
      return false;
    case ColorChoice::Auto:
      break;
  }
  if (!isTerminal) return false;
  if (noColor != nullptr && noColor[0] != '\0') return false;
  return term == nullptr || std::string_view(term) != "dumb";
}

std::string Locus(const std::string& file, int line, int column) {
  if (file.empty()) return "<command line>:";
  std::string locus = file + ":" + std::to_string(line) + ":";
  if (column > 0) locus += std::to_string(column) + ":";
  return locus;
}

DiagnosticPrinter::DiagnosticPrinter(std::ostream& out, PrinterSettings settings)
    : out_(out), settings_(settings) {}

std::string DiagnosticPrinter::Colored(std::string_view text, std::string_view color) const {
  if (!settings_.Color) return std::string(text);
  std::string colored(color);
  colored += text;
  colored += ResetColor;
  return colored;
}

void DiagnosticPrinter::PrintLine(std::string_view locus, std::string_view kind, std::string_view kindColor,
                                  std::string_view message, std::string_view suffix) {
  text_ += Colored(locus, LocusColor);
  text_ += ' ';
  text_ += Colored(kind, kindColor);
  text_ += ' ';
  text_ += message;
  text_ += suffix;
  text_ += '\n';
}

void DiagnosticPrinter::PrintIncludeChain(const Diagnostic& diagnostic) {
  const bool sameAsLast = anyPrinted_ && diagnostic.File == lastFile_ && diagnostic.IncludedFrom == lastChain_;
  anyPrinted_ = true;
  lastFile_ = diagnostic.File;
  lastChain_ = diagnostic.IncludedFrom;
  if (sameAsLast) return;
  const auto& chain = diagnostic.IncludedFrom;
  for (size_t level = chain.size(); level-- > 0;) {
    text_ += level + 1 == chain.size() ? IncludedFirst : IncludedFurther;
    text_ += Colored(chain[level].first + ":" + std::to_string(chain[level].second), LocusColor);
    text_ += level == 0 ? ":\n" : ",\n";
  }
}

void DiagnosticPrinter::Print(const Diagnostic& diagnostic) {
  const bool warning = diagnostic.Kind == Severity::Warning;
  // Every warning has its group; one without would be a fault of the core,
  // and is shown as a bank warning rather than lost.
  const WarningGroup group = diagnostic.Group.value_or(WarningGroup::Bank);
  if (warning && !settings_.Warnings.Shown(group)) return;
  text_.clear();
  PrintIncludeChain(diagnostic);
  const std::string locus = Locus(diagnostic.File, diagnostic.Line, diagnostic.Column);
  const std::string message = Visible(diagnostic.Message);
  const std::string groupName(WarningGroupName(group));
  if (!warning) {
    PrintLine(locus, "error:", ErrorColor, message, "");
  } else if (settings_.Warnings.Fails(group)) {
    ++warningsShown_;
    ++warningsFailing_;
    PrintLine(locus, "error:", ErrorColor, message, " [-Werror=" + groupName + "]");
  } else {
    ++warningsShown_;
    PrintLine(locus, "warning:", WarningColor, message, " [-W" + groupName + "]");
  }
  // Notes name the line only, as the place is already given above them.
  const std::string noteLocus = Locus(diagnostic.File, diagnostic.Line);
  if (!diagnostic.Translation.empty()) {
    std::string note = "translated to ";
    note += TrimTrailingBlanks(diagnostic.Translation);
    PrintLine(noteLocus, "note:", NoteColor, Visible(note), "");
  }
  for (const std::string& note : diagnostic.Notes) PrintLine(noteLocus, "note:", NoteColor, Visible(note), "");
  WriteText();
}

void DiagnosticPrinter::PrintProgramError(std::string_view message) {
  text_.clear();
  PrintLine("korvix-asm:", "error:", ErrorColor, message, "");
  WriteText();
}

void DiagnosticPrinter::WriteText() {
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  out_.flush();
}

}  // namespace korvix::cli
