#include "cli/dependency_rule.h"

namespace korvix::cli {

std::string EscapeForMake(std::string_view name) {
  std::string escaped;
  escaped.reserve(name.size());
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '#') escaped += '\\';
    if (c == '$') escaped += '$';
    escaped += c;
  }
  return escaped;
}

std::string MakeDependencyRule(const std::vector<std::string>& targets, const std::vector<std::string>& prerequisites) {
  std::string rule;
  for (size_t i = 0; i < targets.size(); ++i) {
    if (i > 0) rule += ' ';
    rule += EscapeForMake(targets[i]);
  }
  rule += ':';
  for (size_t i = 0; i < prerequisites.size(); ++i) {
    rule += i == 0 ? " " : " \\\n  ";
    rule += EscapeForMake(prerequisites[i]);
  }
  rule += '\n';
  return rule;
}

}  // namespace korvix::cli
