// Starting a Windows program with its standard streams on files, for the
// end-to-end tests of lyraskein.exe (run natively or under Wine).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// `text` (UTF-8, as the tests spell names) in UTF-16.
inline std::wstring WideOf(const std::string& text) {
  if (text.empty()) return {};
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

// One argument of a command line, quoted so that the C runtime's parser
// (CommandLineToArgvW's rules) gives it back unchanged: backslashes double
// only before a quote or the closing quote.
inline std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

inline HANDLE InheritableFile(const std::filesystem::path& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs `binary` with `args` (UTF-8) and the three files as its standard
// streams; returns its exit status, or -1 when it could not be started.
inline int RunProcess(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& in, const std::filesystem::path& out,
                      const std::filesystem::path& err) {
  std::wstring commandLine = QuoteArgument(WideOf(binary));
  for (const std::string& arg : args) commandLine += L" " + QuoteArgument(WideOf(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableFile(in, false);
  startup.hStdOutput = InheritableFile(out, true);
  startup.hStdError = InheritableFile(err, true);
  PROCESS_INFORMATION process{};
  const std::wstring application = WideOf(binary);
  const bool started = ::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr,
                                        TRUE, 0, nullptr, nullptr, &startup, &process);
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  if (!started) return -1;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  const bool known = ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return known ? static_cast<int>(status) : -1;
}

inline unsigned long ProcessId() { return ::GetCurrentProcessId(); }

}  // namespace e2e
