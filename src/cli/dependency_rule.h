#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvix::cli {

// A name written so that make reads it back as one word: a blank or tab
// gets a backslash before it, "#" too, and "$" is doubled.
std::string EscapeForMake(std::string_view name);

// A make rule whose targets depend on the prerequisites. Every prerequisite
// after the first goes on a line of its own, the line before it ended by a
// backslash ("prog.lst prog.hex: prog.asm", backslash, "  regs.inc").
std::string MakeDependencyRule(const std::vector<std::string>& targets, const std::vector<std::string>& prerequisites);

}  // namespace korvix::cli
