#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "core/io_failure.h"
#include "driver/assembler_driver.h"

namespace korvix::fuzzing {

void Require(bool holds, std::string_view property) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %.*s\n", static_cast<int>(property.size()), property.data());
  std::abort();
}

RoutineBench::RoutineBench() : State(std::make_unique<AssemblerState>()) {
  PrepareAssembler(*State, Window, Files);
  State->ListFileName = "fuzz.lst";
  State->ListFile = Files.Create("fuzz.lst");
}

const std::string& RoutineBench::Listing() { return Files.Unfinished["fuzz.lst"]; }

bool AllLinesEndWithCrLf(std::string_view text) {
  if (text.empty()) return true;
  if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

int CountErrorLines(std::string_view listing) {
  constexpr std::string_view Lead = "               ERROR: ";
  constexpr std::string_view Translation = "               ERROR: Translated to ";
  int count = 0;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find("\r\n", start);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(start, end - start);
    if (line.starts_with(Lead) && !line.starts_with(Translation)) ++count;
    start = end + 2;
  }
  return count;
}

bool HasLineLikeDiagnostic(std::string_view text) {
  constexpr std::string_view Lead = "ERROR: ";
  if (text.starts_with(Lead)) return true;
  for (size_t at = text.find_first_of("\r\n"); at != std::string_view::npos; at = text.find_first_of("\r\n", at + 1)) {
    if (text.substr(at + 1).starts_with(Lead)) return true;
  }
  return false;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case is not what this writer produces either
}

}  // namespace

std::string HexFileProblem(std::string_view hex, std::map<int32_t, int32_t>& words) {
  words.clear();
  if (!AllLinesEndWithCrLf(hex)) return "a line does not end with CR LF";
  constexpr std::string_view EndRecord = ":00000001FF\r\n";
  if (!hex.ends_with(EndRecord)) return "the file does not end with the end record";
  std::string_view records = hex.substr(0, hex.size() - EndRecord.size());
  int32_t nextFree = 0;
  size_t start = 0;
  while (start < records.size()) {
    size_t end = records.find("\r\n", start);
    std::string_view line = records.substr(start, end - start);
    start = end + 2;
    if (line.size() < 11 || line[0] != ':' || line.size() % 2 == 0) return "a record has a bad length";
    std::string bytes;
    for (size_t i = 1; i < line.size(); i += 2) {
      const int high = HexDigit(line[i]);
      const int low = HexDigit(line[i + 1]);
      if (high < 0 || low < 0) return "a record holds a character that is no upper-case hexadecimal digit";
      bytes += static_cast<char>(high * 16 + low);
    }
    auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const size_t count = byte(0);
    if (bytes.size() != count + 5) return "a byte count does not match the record";
    if (byte(3) != 0) return "a record before the end record is not a data record";
    if (count < 2 || count > 16 || count % 2 != 0) return "a data record holds no whole words or too many";
    unsigned sum = 0;
    for (size_t i = 0; i < bytes.size(); ++i) sum += byte(i);
    if (sum % 256 != 0) return "a checksum is wrong";
    const int32_t byteAddress = byte(1) * 256 + byte(2);
    if (byteAddress % 2 != 0) return "a record starts at an odd byte address";
    const int32_t wordAddress = byteAddress / 2;
    if (wordAddress < nextFree) return "records overlap or are out of order";
    for (size_t i = 0; i < count / 2; ++i) {
      words[wordAddress + static_cast<int32_t>(i)] = byte(4 + 2 * i) + 256 * byte(5 + 2 * i);
    }
    nextFree = wordAddress + static_cast<int32_t>(count / 2);
  }
  return {};
}

class BudgetInputFile : public InputFile {
 public:
  BudgetInputFile(std::unique_ptr<InputFile> inner, BudgetFileAccess& budget, std::string path)
      : inner_(std::move(inner)), budget_(budget), path_(std::move(path)) {}
  size_t Read(char* buffer, size_t capacity) override {
    const size_t got = inner_->Read(buffer, capacity);
    budget_.bytes_ += got;
    if (budget_.bytes_ > budget_.maxBytes_) throw MakeIoFailure("cannot read", path_, "fuzzing budget used up");
    return got;
  }
  void Close() override { inner_->Close(); }
  FileIdentity Identity() const override { return inner_->Identity(); }

 private:
  std::unique_ptr<InputFile> inner_;
  BudgetFileAccess& budget_;
  std::string path_;
};

std::unique_ptr<InputFile> BudgetFileAccess::OpenForReading(const std::string& path) {
  if (++opens_ > maxOpens_) throw MakeIoFailure("cannot open", path, "fuzzing budget used up");
  return std::make_unique<BudgetInputFile>(inner_.OpenForReading(path), *this, path);
}

std::map<std::string, std::string> SplitIntoFiles(std::string_view input) {
  static constexpr const char* Names[] = {"prog.asm", "a.inc", "b.inc", "c.inc"};
  std::map<std::string, std::string> files;
  for (size_t index = 0; index < std::size(Names); ++index) {
    const size_t cut = index + 1 < std::size(Names) ? input.find(FileSeparator) : std::string_view::npos;
    files[Names[index]] = std::string(input.substr(0, cut));
    if (cut == std::string_view::npos) break;
    input.remove_prefix(cut + FileSeparator.size());
  }
  return files;
}

}  // namespace korvix::fuzzing
