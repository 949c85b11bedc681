// What a terminal type's terminfo entry lets a program send: for checking a program's output against it.
#pragma once

#include <set>
#include <string>

namespace test {

// Every string capability of the entry of `term`, its delays dropped, the parameterised ones filled in
// with every value a screen of `rows` x `cols` can need (both parameters for the cursor address, one for
// the rest); empty when terminfo does not know `term`.
std::set<std::string> entry_strings(const std::string& term, int rows, int cols);

// The string capability `name` of the entry of `term` with its one parameter filled in, its delays
// dropped; empty when terminfo does not know `term` or the entry lacks the capability.
std::string filled_capability(const std::string& term, const std::string& name, int parameter);

}  // namespace test
