// What standard output shows, for the console text (console/).
#ifndef PLATFORM_TERMINAL_H
#define PLATFORM_TERMINAL_H

namespace platform {

// True when standard output is a terminal that shows UTF-8 text: on POSIX a terminal whose
// locale uses UTF-8, on Windows a console whose output code page is UTF-8.
bool standardOutputShowsUtf8();

}  // namespace platform

#endif
