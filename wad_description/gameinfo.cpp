/*
 * Finds the IWAD name in GAMEINFO text in one forward pass, without allocating. findIwadName pulls
 * tokens from nextToken, which first has skipSpace step over blanks and comments; all three share
 * the cursor `at`, which only moves forward. Tokens are offsets into the caller's text, so that
 * text must outlive them.
 */
#include "wad_description/gameinfo.h"

#include "wad_description/ascii_case.h"

namespace briska {

namespace {

enum class TokenKind { end, word, string, equals, other };

struct Token {
  TokenKind kind = TokenKind::end;
  size_t start = 0;  // of its text: a string's without its quotes
  size_t length = 0;
};

bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool isPunctuation(unsigned char c) {
  return c == '=' || c == ',' || c == '"' || c == '{' || c == '}' || c == ';' || c == '(' ||
         c == ')';
}

// Moves `at` past white space and comments.
void skipSpace(const unsigned char* text, size_t length, size_t& at) {
  while (at < length) {
    if (isSpace(text[at])) {
      ++at;
    } else if (text[at] == '/' && at + 1 < length && text[at + 1] == '/') {
      while (at < length && text[at] != '\n') ++at;
    } else if (text[at] == '/' && at + 1 < length && text[at + 1] == '*') {
      at += 2;
      while (at < length && !(text[at] == '*' && at + 1 < length && text[at + 1] == '/')) ++at;
      at = at < length ? at + 2 : length;
    } else {
      return;
    }
  }
}

// Consumes at least one byte unless it returns `end`, so the caller's loop terminates.
Token nextToken(const unsigned char* text, size_t length, size_t& at) {
  Token token;
  skipSpace(text, length, at);
  if (at >= length) return token;
  unsigned char c = text[at];
  if (c == '"') {
    token.kind = TokenKind::string;
    // A backslash takes the next byte with it, so `"a\"b"` is one string of four bytes, its
    // backslash kept. An unclosed string extends to the end of the text.
    token.start = ++at;
    while (at < length && text[at] != '"') at += text[at] == '\\' && at + 1 < length ? 2 : 1;
    if (at > length) at = length;
    token.length = at - token.start;
    if (at < length) ++at;  // the closing quote
    return token;
  }
  if (isPunctuation(c)) {
    token.kind = c == '=' ? TokenKind::equals : TokenKind::other;
    token.start = at++;
    token.length = 1;
    return token;
  }
  token.kind = TokenKind::word;
  token.start = at;
  // A comment also ends a word: `IWAD//x` yields `IWAD`. A lone slash stays part of it.
  while (at < length && !isSpace(text[at]) && !isPunctuation(text[at]) &&
         !(text[at] == '/' && at + 1 < length && (text[at + 1] == '/' || text[at + 1] == '*'))) {
    ++at;
  }
  token.length = at - token.start;
  return token;
}

// True when `token` of `text` is the word IWAD, in any case.
bool isIwadKey(const unsigned char* text, const Token& token) {
  constexpr char kKey[] = "iwad";
  if (token.kind != TokenKind::word || token.length != sizeof kKey - 1) return false;
  for (size_t i = 0; i < token.length; ++i) {
    if (lowerCase(text[token.start + i]) != static_cast<unsigned char>(kKey[i])) return false;
  }
  return true;
}

}  // namespace

bool findIwadName(const unsigned char* text, size_t length,
                  char (&iwadName)[kIwadNameCapacity + 1]) {
  iwadName[0] = '\0';
  bool found = false;
  size_t at = 0;
  // The last three tokens, so that `IWAD = "name"` is seen when its string arrives.
  Token previous;
  Token beforePrevious;
  for (Token token = nextToken(text, length, at); token.kind != TokenKind::end;
       token = nextToken(text, length, at)) {
    // Only a quoted string directly after the equals sign counts: `IWAD = "a", "b"` gives `a`, and
    // a bare value gives nothing. The scan goes on, so a later assignment overwrites this one.
    if (token.kind == TokenKind::string && previous.kind == TokenKind::equals &&
        isIwadKey(text, beforePrevious)) {
      // The array has one byte beyond the capacity, so the terminator fits even at 64 characters.
      size_t kept = token.length < kIwadNameCapacity ? token.length : kIwadNameCapacity;
      for (size_t i = 0; i < kept; ++i) iwadName[i] = static_cast<char>(text[token.start + i]);
      iwadName[kept] = '\0';
      found = true;
    }
    beforePrevious = previous;
    previous = token;
  }
  return found;
}

}  // namespace briska
