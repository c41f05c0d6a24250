// The word of a known list that a mistyped one was most likely meant to be, for the "did you
// mean" of a command line.
#pragma once

#include <optional>
#include <span>
#include <string_view>

// Of `words` (options such as "--check" and "-h"), the one that `word` was most likely meant
// to be: the same but for case, a start of it, or one or two letters off ("--chek"); `word`
// may carry "=value". Nothing for a word of two characters or fewer that is none of them but
// for case, and only words longer than two are guessed at.
std::optional<std::string_view> NearestWord(std::string_view word,
                                            std::span<const std::string_view> words);
