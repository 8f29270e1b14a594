// Console text of both programs. The programs write code page 437 with CR LF line ends; when
// standard output is a terminal that shows UTF-8, each byte of the upper half is shown as its
// Unicode character instead, so that the glyphs look right. To a pipe or a file the bytes go
// out exactly as written.
#ifndef CONSOLE_CONSOLE_OUTPUT_H
#define CONSOLE_CONSOLE_OUTPUT_H

#include <cstddef>
#include <cstdio>

struct ConsoleOutput {
  std::FILE* stream = nullptr;  // nullptr discards the text
  bool showAsUtf8 = false;
};

// Standard output, shown as UTF-8 when it is a terminal whose locale uses UTF-8.
void openStandardConsole(ConsoleOutput& console);

// Writes `length` bytes of code page 437 text unchecked: a console that cannot take them
// (a closed pipe) must not stop the program's work.
void writeConsoleBytes(ConsoleOutput& console, const char* bytes, size_t length);

// Writes text to the console unchecked as writeConsoleBytes does, each line break as CR LF.
void writeConsole(ConsoleOutput& console, const char* text, size_t length);

// The UTF-8 form of one code page 437 byte into `utf8` (room for 3 bytes); returns its length.
size_t codePage437ToUtf8(unsigned char byte, char* utf8);

#endif
