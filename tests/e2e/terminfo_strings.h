// What a terminal type's terminfo entry lets a program send: for checking a program's output against it.
#pragma once

#include <set>
#include <string>

namespace test {

// Every string capability of the entry of `term`, its delays dropped, the parameterised ones filled in
// with every value a screen of `rows` x `cols` can need (both parameters for the cursor address, one for
// the rest); empty when terminfo does not know `term`.
std::set<std::string> entry_strings(const std::string& term, int rows, int cols);

}  // namespace test
