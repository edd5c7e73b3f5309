#include <memory>
#include <string>
#include <vector>

#include "cli/run_control.h"
#include "system/platform.h"

#ifdef _WIN32
#include <cwchar>

#include "base/wide_text.h"

// The arguments as the system holds them, in UTF-16: the ANSI code page
// would turn a name into '?'s, or cut a Shift_JIS character whose second
// byte is a backslash. Each becomes WTF-8, as the Windows layer expects.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::u16string wide(argv[i], argv[i] + std::wcslen(argv[i]));
    args.push_back(lyraskein::NarrowFromUtf16(wide));
  }
  std::unique_ptr<lyraskein::Platform> platform = lyraskein::MakeSystemPlatform();
  return lyraskein::RunLyraskein(args, *platform);
}

#else
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::unique_ptr<lyraskein::Platform> platform = lyraskein::MakeSystemPlatform();
  return lyraskein::RunLyraskein(args, *platform);
}
#endif
