// Letter case as the names and keys that briska reads compare: only the ASCII letters change,
// every other byte (code page 437's letters among them) stays as it is.
#ifndef WAD_DESCRIPTION_ASCII_CASE_H
#define WAD_DESCRIPTION_ASCII_CASE_H

namespace briska {

// `c` with A to Z made a to z.
constexpr char lowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr unsigned char lowerCase(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// `c` with a to z made A to Z.
constexpr char upperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr unsigned char upperCase(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

}  // namespace briska

#endif
