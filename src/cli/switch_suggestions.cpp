#include "cli/switch_suggestions.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "cli/switches.h"
#include "cli/usage.h"

namespace lyraskein {

namespace {

// The number of single-letter edits that turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A slip is likelier meant for a switch of the song's conversion than for a
// form's own, and least for one that goes with --all alone.
int Likelihood(SwitchForm form) {
  switch (form) {
    case SwitchForm::kConversion:
      return 0;
    case SwitchForm::kOwnForm:
    case SwitchForm::kAnywhere:
      return 1;
    case SwitchForm::kCollection:
      break;
  }
  return 2;
}

}  // namespace

std::string NearestSwitch(const std::string& arg) {
  std::string word = AsciiUpper(arg);
  word.erase(0, word.find_first_not_of("-/"));
  word = word.substr(0, word.find('='));
  if (word.empty()) return {};
  const Switch* nearest = nullptr;
  std::size_t nearestScore = std::string::npos;
  for (const Switch& each : Switches()) {
    const std::string name = AsciiUpper(each.name.substr(2));
    const std::size_t distance = name == word             ? 0
                                 : name.starts_with(word) ? 1
                                                          : 2 + EditDistance(word, name);
    const std::size_t score = distance * 3 + static_cast<std::size_t>(Likelihood(each.form));
    if (score < nearestScore) {
      nearest = &each;
      nearestScore = score;
    }
  }
  return std::string(nearest->name);
}

void NotASwitch(const std::string& arg, bool couldBeAFile) {
  std::string line = "\"" + arg + "\": not a switch";
  if (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) {
    if (const std::string nearest = NearestSwitch(arg); !nearest.empty()) {
      line += " (did you mean " + nearest + "?)";
    }
  }
  if (couldBeAFile && arg.starts_with('-')) {
    line += "; to name a file that begins with \"-\", write ./" + arg;
  }
  ShowUsage(std::move(line));
}

}  // namespace lyraskein
