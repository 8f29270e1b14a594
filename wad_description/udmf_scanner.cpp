#include "wad_description/udmf_scanner.h"

#include "wad_description/thing_types.h"

namespace briska {

namespace {

constexpr int kEnd = -1;  // no byte left in the lump

// A set of byte values, for the loops that run over text until one of them.
struct ByteSet {
  bool has[256] = {};
};

constexpr ByteSet byteSet(const char* members) {
  ByteSet set;
  for (const char* c = members; *c != '\0'; ++c) set.has[static_cast<unsigned char>(*c)] = true;
  return set;
}

constexpr char kSpaceBytes[] = " \t\n\r\v\f";
constexpr ByteSet kSpaces = byteSet(kSpaceBytes);
// What ends a word besides white space: punctuation, the start of a string or a comment.
constexpr char kWordEnds[] = "{}();=\"'/";
constexpr ByteSet kStatementStops = byteSet(";}\"/");
constexpr ByteSet kBlockStops = byteSet("}\"/");
constexpr ByteSet kStringStops = byteSet("\"\\");
constexpr ByteSet kLineEnd = byteSet("\n");
constexpr ByteSet kStar = byteSet("*");

constexpr ByteSet wordBytes() {
  ByteSet set;
  for (int byte = 0; byte < 256; ++byte) set.has[byte] = true;
  for (const char* c = kSpaceBytes; *c != '\0'; ++c)
    set.has[static_cast<unsigned char>(*c)] = false;
  for (const char* c = kWordEnds; *c != '\0'; ++c) set.has[static_cast<unsigned char>(*c)] = false;
  return set;
}

constexpr ByteSet kWordBytes = wordBytes();

// The lump's text as spans of the stream's window, so that the loops over it run on bytes in
// memory and fetch more only at a span's end.
struct TextCursor {
  WadStream* stream = nullptr;
  const unsigned char* next = nullptr;
  const unsigned char* end = nullptr;
  uint64_t left = 0;  // bytes of the lump not handed out yet
};

// Makes `next` point at a byte of the lump; false when the lump (or the file) has ended.
bool refill(TextCursor& text) {
  while (text.next == text.end) {
    if (text.left == 0) return false;
    const unsigned char* bytes = nullptr;
    size_t count = takeBytes(*text.stream, text.left, bytes);
    if (count == 0) {
      text.left = 0;  // the file ends inside the lump
      return false;
    }
    text.next = bytes;
    text.end = bytes + count;
    text.left -= count;
  }
  return true;
}

int peekByte(TextCursor& text) {
  if (text.next == text.end && !refill(text)) return kEnd;
  return *text.next;
}

// Moves to the next byte of `stops` (or of anything but `stops` when `inverted`) without taking
// it, and returns it; kEnd when the lump ends first.
int moveTo(TextCursor& text, const ByteSet& stops, bool inverted = false) {
  while (true) {
    const unsigned char* at = text.next;
    const unsigned char* end = text.end;
    while (at < end && stops.has[*at] == inverted) ++at;
    text.next = at;
    if (at < end) return *at;
    if (!refill(text)) return kEnd;
  }
}

// Reads on after an opening quote to the end of the string; false when the lump ends first.
bool skipString(TextCursor& text) {
  while (true) {
    int c = moveTo(text, kStringStops);
    if (c == kEnd) return false;
    ++text.next;
    if (c == '"') return true;
    if (peekByte(text) == kEnd) return false;  // a backslash escapes the byte after it
    ++text.next;
  }
}

enum class Slash { comment, alone, runaway };

// Reads on after a '/': a comment to its end, or nothing when the slash stands alone.
Slash afterSlash(TextCursor& text) {
  int c = peekByte(text);
  if (c == '/') {
    ++text.next;
    return moveTo(text, kLineEnd) == kEnd ? Slash::runaway : Slash::comment;
  }
  if (c != '*') return Slash::alone;
  ++text.next;
  while (true) {
    if (moveTo(text, kStar) == kEnd) return Slash::runaway;
    ++text.next;
    if (peekByte(text) == '/') {
      ++text.next;
      return Slash::comment;
    }
  }
}

enum class Token { end, word, string, open, close, equals, semicolon, other };

// A word: an identifier, a keyword or a number. Only its first bytes are kept, as a key.
struct Word {
  static constexpr int kKeyLength = 8;

  uint64_t key = 0;     // the first kKeyLength bytes with A to Z lower-cased, the first lowest
  uint64_t length = 0;  // the whole word's length
  bool integer = false;
  uint32_t integerValue = 0;  // 0 for a negative integer or one beyond 32 bits
};

constexpr uint64_t lowerKey(const char* text) {
  uint64_t key = 0;
  for (int i = 0; text[i] != '\0' && i < Word::kKeyLength; ++i) {
    key |= static_cast<uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
  }
  return key;
}

constexpr uint64_t kThingKey = lowerKey("thing");
constexpr uint64_t kThingLength = 5;
constexpr uint64_t kTypeKey = lowerKey("type");
constexpr uint64_t kTypeLength = 4;
constexpr uint64_t kNamespaceKey = lowerKey("namespace");
constexpr uint64_t kNamespaceLength = 9;
constexpr uint64_t kDoomKey = lowerKey("doom");
constexpr uint64_t kDoomLength = 4;
constexpr uint64_t kHereticKey = lowerKey("heretic");
constexpr uint64_t kHereticLength = 7;
constexpr uint64_t kHexenKey = lowerKey("hexen");
constexpr uint64_t kHexenLength = 5;
constexpr uint64_t kStrifeKey = lowerKey("strife");
constexpr uint64_t kStrifeLength = 6;

// The integer forms: [+-]? then 0x and hexadecimal digits, 0 and octal digits, or a decimal
// number that does not start with 0.
enum class NumberState { start, sign, zero, hexPrefix, hex, octal, decimal, invalid };

constexpr uint64_t kLargestValue = 0xFFFFFFFFull;

int digitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 16;
}

struct NumberReading {
  NumberState state = NumberState::start;
  bool negative = false;
  uint64_t value = 0;  // held at kLargestValue + 1 once it grows beyond
};

void addDigit(NumberReading& number, int digit, int base) {
  if (number.value <= kLargestValue) number.value = number.value * base + digit;
  if (number.value > kLargestValue) number.value = kLargestValue + 1;
}

void readNumberByte(NumberReading& number, int c) {
  int digit = digitValue(c);
  switch (number.state) {
    case NumberState::start:
    case NumberState::sign:
      if (number.state == NumberState::start && (c == '+' || c == '-')) {
        number.negative = c == '-';
        number.state = NumberState::sign;
      } else if (c == '0') {
        number.state = NumberState::zero;
      } else if (digit < 10) {
        number.state = NumberState::decimal;
        addDigit(number, digit, 10);
      } else {
        number.state = NumberState::invalid;
      }
      return;
    case NumberState::zero:
      if (c == 'x' || c == 'X') {
        number.state = NumberState::hexPrefix;
      } else if (digit < 8) {
        number.state = NumberState::octal;
        addDigit(number, digit, 8);
      } else {
        number.state = NumberState::invalid;
      }
      return;
    case NumberState::hexPrefix:
    case NumberState::hex:
      number.state = digit < 16 ? NumberState::hex : NumberState::invalid;
      if (digit < 16) addDigit(number, digit, 16);
      return;
    case NumberState::octal:
      number.state = digit < 8 ? NumberState::octal : NumberState::invalid;
      if (digit < 8) addDigit(number, digit, 8);
      return;
    case NumberState::decimal:
      number.state = digit < 10 ? NumberState::decimal : NumberState::invalid;
      if (digit < 10) addDigit(number, digit, 10);
      return;
    case NumberState::invalid:
      return;
  }
}

// Adds the byte `c` to the end of `word`: to its key, with A to Z lower-cased, while the key
// has room.
inline void addToWord(Word& word, unsigned c) {
  if (word.length < Word::kKeyLength) {
    uint64_t lower = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    word.key |= lower << (8 * word.length);
  }
  ++word.length;
}

// Reads the word at the cursor; its integer value only when `wantNumber`.
void readWord(TextCursor& text, Word& word, bool wantNumber) {
  word.key = 0;
  word.length = 0;
  NumberReading number;
  number.state = wantNumber ? NumberState::start : NumberState::invalid;
  do {
    const unsigned char* at = text.next;
    const unsigned char* end = text.end;
    for (; at < end && kWordBytes.has[*at]; ++at) {
      unsigned c = *at;
      addToWord(word, c);
      if (wantNumber) readNumberByte(number, static_cast<int>(c));
    }
    text.next = at;
  } while (text.next == text.end && refill(text) && kWordBytes.has[*text.next]);
  NumberState end = number.state;
  word.integer = end == NumberState::zero || end == NumberState::hex || end == NumberState::octal ||
                 end == NumberState::decimal;
  bool fits = !number.negative && number.value <= kLargestValue;
  word.integerValue = fits ? static_cast<uint32_t>(number.value) : 0;
}

// Reads on after an opening quote to the end of the string, as skipString does, and keeps its
// first bytes in `word` as readWord keeps a word's (an escaped byte stands for itself). False
// when the lump ends first.
bool readString(TextCursor& text, Word& word) {
  word.key = 0;
  word.length = 0;
  word.integer = false;
  while (true) {
    int c = peekByte(text);
    if (c == kEnd) return false;
    ++text.next;
    if (c == '"') return true;
    if (c == '\\') {
      c = peekByte(text);
      if (c == kEnd) return false;
      ++text.next;
    }
    addToWord(word, static_cast<unsigned>(c));
  }
}

// The next token after white space and comments; a word's integer value only when
// `wantNumber`.
Token nextToken(TextCursor& text, Word& word, bool wantNumber = false) {
  while (true) {
    int c = moveTo(text, kSpaces, true);
    if (c == kEnd) return Token::end;
    if (kWordBytes.has[c]) {
      readWord(text, word, wantNumber);
      return Token::word;
    }
    ++text.next;
    switch (c) {
      case '{':
        return Token::open;
      case '}':
        return Token::close;
      case '=':
        return Token::equals;
      case ';':
        return Token::semicolon;
      case '"':
        return readString(text, word) ? Token::string : Token::end;
      case '/': {
        Slash slash = afterSlash(text);
        if (slash == Slash::runaway) return Token::end;
        if (slash == Slash::alone) return Token::other;
        break;  // a comment stands between tokens
      }
      default:
        return Token::other;
    }
  }
}

// Reads on to the first byte of `stops` (';' or '}' or both) outside strings and comments, and
// takes it: Token::semicolon, Token::close, or Token::end when the lump ends first.
Token skipUntil(TextCursor& text, const ByteSet& stops) {
  while (true) {
    int c = moveTo(text, stops);
    if (c == kEnd) return Token::end;
    ++text.next;
    if (c == ';') return Token::semicolon;
    if (c == '}') return Token::close;
    if (c == '"' && !skipString(text)) return Token::end;
    if (c == '/' && afterSlash(text) == Slash::runaway) return Token::end;
  }
}

bool isWord(const Word& word, uint64_t key, uint64_t length) {
  return word.length == length && word.key == key;
}

// Reads a thing block after its opening brace and counts its type once the block is closed.
void scanThing(TextCursor& text, MapThings& map) {
  bool hasType = false;
  uint32_t type = 0;
  Word word;
  while (true) {
    // Most keys are not `type`: one that starts with another letter is skipped at once.
    int first = moveTo(text, kSpaces, true);
    if (first != kEnd && kWordBytes.has[first] && first != 't' && first != 'T') {
      Token token = skipUntil(text, kStatementStops);
      if (token == Token::semicolon) continue;
      if (token == Token::close && hasType) countThingType(map, type);
      return;
    }
    Token token = nextToken(text, word);
    if (token == Token::word && isWord(word, kTypeKey, kTypeLength)) {
      token = nextToken(text, word);
      if (token == Token::equals) {
        token = nextToken(text, word, true);
        if (token == Token::word || token == Token::string) {
          bool integer = token == Token::word && word.integer;
          uint32_t value = word.integerValue;
          token = nextToken(text, word);
          if (token == Token::semicolon) {
            hasType = integer;
            type = value;
          }
        }
      }
    }
    // Every other key, and whatever is not a whole assignment, is skipped to its end.
    if (token != Token::semicolon && token != Token::close && token != Token::end) {
      token = skipUntil(text, kStatementStops);
    }
    if (token == Token::end) return;  // cut short: the block counts as nothing
    if (token == Token::close) {
      if (hasType) countThingType(map, type);
      return;
    }
  }
}

// Reads a global assignment after its '=': for `namespace`, which game its string names.
void readAssignment(TextCursor& text, bool isNamespace, MapThings& map) {
  if (!isNamespace) {
    skipUntil(text, kStatementStops);
    return;
  }
  // The value must be a string; any other token but one that ends the statement leaves the
  // rest of the statement to pass over.
  Word value;
  Token token = nextToken(text, value);
  if (token != Token::string) {
    if (token != Token::end && token != Token::semicolon && token != Token::close) {
      skipUntil(text, kStatementStops);
    }
    return;
  }
  Word word;
  if (nextToken(text, word) != Token::semicolon) {
    skipUntil(text, kStatementStops);
    return;
  }
  if (isWord(value, kHereticKey, kHereticLength)) {
    map.space = MapNamespace::heretic;
  } else if (isWord(value, kDoomKey, kDoomLength)) {
    map.space = MapNamespace::doom;
  } else if (isWord(value, kHexenKey, kHexenLength)) {
    map.space = MapNamespace::hexen;
  } else if (isWord(value, kStrifeKey, kStrifeLength)) {
    map.space = MapNamespace::strife;
  } else {
    map.space = MapNamespace::other;
  }
}

}  // namespace

void countTextmapThings(WadStream& stream, uint64_t offset, uint64_t size, MapThings& map,
                        bool untilSettled) {
  seekTo(stream, offset);
  TextCursor text;
  text.stream = &stream;
  text.left = size;
  Word word;
  Token token = nextToken(text, word);
  while (token != Token::end) {
    if (token != Token::word) {
      token = nextToken(text, word);
      continue;
    }
    bool isThing = isWord(word, kThingKey, kThingLength);
    bool isNamespace = isWord(word, kNamespaceKey, kNamespaceLength);
    token = nextToken(text, word);
    if (token == Token::open) {
      if (isThing) {
        scanThing(text, map);
        if (untilSettled && thingsSettleGame(map.kinds)) return;
      } else {
        skipUntil(text, kBlockStops);
      }
      token = nextToken(text, word);
    } else if (token == Token::equals) {
      readAssignment(text, isNamespace, map);
      token = nextToken(text, word);
    }
    // Any other token is looked at afresh: a word may name the next block.
  }
}

}  // namespace briska
