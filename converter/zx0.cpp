#include "converter/zx0.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>

namespace {

constexpr uint32_t kMaxLength = 0xFFFF;  // a length is counted in one 16-bit register
constexpr uint32_t kEndMarkerMsb = 256;

// Bits of the interlaced Elias gamma code of `value` (1 or more).
uint32_t eliasBits(uint32_t value) {
  return 2 * static_cast<uint32_t>(std::bit_width(value) - 1) + 1;
}

uint32_t offsetMsb(uint32_t offset) {
  return (offset - 1) / 128 + 1;
}

// What each kind of block costs in bits, beyond the bytes it carries.
uint32_t newOffsetBits(uint32_t offset, uint32_t length) {
  return 1 + eliasBits(offsetMsb(offset)) + 7 + eliasBits(length - 1);
}
uint32_t repeatBits(uint32_t length) {
  return 1 + eliasBits(length);
}

// ---- the parse --------------------------------------------------------------------------

enum class Step : uint8_t { start, literal, repeat, newOffset };

// One way of arriving at a position: what it cost, the last offset it leaves (0: none yet),
// the literal run it ends in (0: it ends in a copy, so the next block is literals or a new
// offset), and the step that led here from which earlier arrival.
struct Arrival {
  uint32_t cost;
  uint32_t run;
  uint32_t from;  // index of the arrival this step started from
  uint16_t offset;
  uint16_t length;
  Step step;
};

// Arrivals kept per position, the cheapest of distinct (offset, after literals) kinds.
// More finds a slightly better parse, slower.
constexpr uint32_t kArrivals = 6;
// Candidate offsets tried per position, nearest first, along the hash chain.
constexpr uint32_t kChainDepth = 64;
// Lengths tried for a copy: all of them up to this one, then only the longest of each
// Elias code size, and the longest possible.
constexpr uint32_t kEveryLengthUpTo = 16;
// Inside a copy longer than this, positions look for no new offsets of their own.
constexpr uint32_t kLongCopy = 96;

struct Candidate {
  uint32_t offset;
  uint32_t length;
};

class MatchFinder {
 public:
  MatchFinder(std::span<const uint8_t> data, uint32_t longestCopy, uint32_t nearestOffset)
      : data_(data),
        longestCopy_(longestCopy),
        nearestOffset_(nearestOffset),
        previous_(data.size(), kNone),
        head_(kHashSize, kNone),
        lastPair_(65536, kNone) {}

  // The offsets at `at` whose copies grow longer, nearest first, each with its longest copy.
  void find(uint32_t at, std::vector<Candidate>& found) const {
    found.clear();
    uint32_t longest = remaining(at);
    if (longest < 2) return;
    uint32_t best = 1;
    uint32_t pairAt = lastPair_[pair(at)];
    if (pairAt != kNone) consider(at, pairAt, best, found);
    if (longest < 3) return;
    uint32_t depth = 0;
    for (uint32_t q = head_[hash(at)]; q != kNone && depth < kChainDepth;
         q = previous_[q], ++depth) {
      if (at - q > kZx0MaxOffset || best >= longest) break;
      if (data_[q + best] == data_[at + best]) consider(at, q, best, found);
    }
  }

  // Makes `at` a source for the positions behind it.
  void insert(uint32_t at) {
    if (at + 2 <= data_.size()) lastPair_[pair(at)] = at;
    if (at + 3 <= data_.size()) {
      uint32_t& head = head_[hash(at)];
      previous_[at] = head;
      head = at;
    }
  }

  uint32_t matchLength(uint32_t source, uint32_t at) const {
    uint32_t limit = remaining(at);
    uint32_t length = 0;
    while (length < limit && data_[source + length] == data_[at + length]) ++length;
    return length;
  }

 private:
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  static constexpr uint32_t kHashBits = 15;
  static constexpr uint32_t kHashSize = 1u << kHashBits;

  uint32_t remaining(uint32_t at) const {
    return std::min<uint32_t>(longestCopy_, static_cast<uint32_t>(data_.size()) - at);
  }
  uint32_t pair(uint32_t at) const { return data_[at] | data_[at + 1] << 8; }
  uint32_t hash(uint32_t at) const {
    uint32_t key = data_[at] | data_[at + 1] << 8 | data_[at + 2] << 16;
    return (key * 2654435761u) >> (32 - kHashBits);
  }
  void consider(uint32_t at, uint32_t source, uint32_t& best, std::vector<Candidate>& found) const {
    if (at - source > kZx0MaxOffset || at - source < nearestOffset_) return;
    uint32_t length = matchLength(source, at);
    if (length <= best) return;
    best = length;
    found.push_back({at - source, length});
  }

  std::span<const uint8_t> data_;
  uint32_t longestCopy_;
  uint32_t nearestOffset_;
  std::vector<uint32_t> previous_;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> lastPair_;
};

// The lengths worth trying for a copy of `shortest` to `longest` bytes whose code grows at
// each power of two of (length - `bias`): every short one, then the longest of each size.
template <class Try>
void eachLength(uint32_t shortest, uint32_t longest, uint32_t bias, Try&& tryLength) {
  uint32_t length = shortest;
  for (; length <= longest && length <= kEveryLengthUpTo; ++length) tryLength(length);
  while (length <= longest) {
    uint32_t tierEnd = (std::bit_floor(length - bias) << 1) - 1 + bias;
    length = std::min(tierEnd, longest);
    tryLength(length);
    ++length;
  }
}

class Parser {
 public:
  Parser(std::span<const uint8_t> data, uint32_t longestCopy, uint32_t nearestOffset)
      : size_(static_cast<uint32_t>(data.size())),
        arrivals_((size_ + 1) * kArrivals),
        counts_(size_ + 1, 0),
        finder_(data, longestCopy, nearestOffset) {}

  // The steps of the cheapest parse found, first to last.
  std::vector<Arrival> parse() {
    offer(0, {0, 0, 0, 0, 0, Step::start});
    uint32_t longCopyEnd = 0;
    for (uint32_t at = 0; at < size_; ++at) {
      expandArrivals(at);
      if (at >= longCopyEnd && at > 0) longCopyEnd = expandNewOffsets(at);
      finder_.insert(at);
    }
    return steps();
  }

 private:
  Arrival* slots(uint32_t at) { return &arrivals_[at * kArrivals]; }

  // The cheapest way found of arriving at `at`.
  const Arrival* cheapestAt(uint32_t at) {
    const Arrival* slot = slots(at);
    return std::min_element(slot, slot + counts_[at],
                            [](const Arrival& a, const Arrival& b) { return a.cost < b.cost; });
  }

  void offer(uint32_t at, const Arrival& arrival) {
    Arrival* slot = slots(at);
    uint32_t& count = counts_[at];
    bool afterLiterals = arrival.run > 0;
    Arrival* worst = slot;
    for (uint32_t k = 0; k < count; ++k) {
      if (slot[k].offset == arrival.offset && (slot[k].run > 0) == afterLiterals) {
        if (arrival.cost < slot[k].cost) slot[k] = arrival;
        return;
      }
      if (slot[k].cost > worst->cost) worst = &slot[k];
    }
    if (count < kArrivals) {
      slot[count++] = arrival;
    } else if (arrival.cost < worst->cost) {
      *worst = arrival;
    }
  }

  void expandArrivals(uint32_t at) {
    for (uint32_t k = 0; k < counts_[at]; ++k) {
      const Arrival a = slots(at)[k];
      uint32_t index = at * kArrivals + k;
      uint32_t literalBits = 8 + (a.run == 0 ? (at == 0 ? 0 : 1) + eliasBits(1)
                                             : eliasBits(a.run + 1) - eliasBits(a.run));
      if (a.run < kMaxLength) {
        offer(at + 1, {a.cost + literalBits, a.run + 1, index, a.offset, 1, Step::literal});
      }
      if (a.run == 0 || a.offset == 0 || a.offset > at) continue;
      uint32_t longest = repeatLength(a.offset, at);
      eachLength(1, longest, 0, [&](uint32_t length) {
        offer(at + length, {a.cost + repeatBits(length), 0, index, a.offset,
                            static_cast<uint16_t>(length), Step::repeat});
      });
    }
  }

  // The longest copy at `at` from `offset` back. Inside a copy measured before from the same
  // offset, it is what is left of that one: a run of one byte costs no more than its length.
  uint32_t repeatLength(uint16_t offset, uint32_t at) {
    uint32_t& from = repeatFrom_[offset];
    uint32_t& length = repeatLength_[offset];
    if (from != kNotMeasured && from <= at && at < from + length) return from + length - at;
    from = at;
    length = finder_.matchLength(at - offset, at);
    return length;
  }

  // A new offset costs the same from every arrival, so only the cheapest is expanded.
  // Returns the end of the copy when it is long enough that the positions inside it need
  // look for no offsets of their own.
  uint32_t expandNewOffsets(uint32_t at) {
    const Arrival* cheapest = cheapestAt(at);
    auto index = static_cast<uint32_t>(cheapest - arrivals_.data());
    finder_.find(at, candidates_);
    uint32_t shortest = 2;
    for (const Candidate& c : candidates_) {
      eachLength(shortest, c.length, 1, [&](uint32_t length) {
        offer(at + length,
              {cheapest->cost + newOffsetBits(c.offset, length), 0, index,
               static_cast<uint16_t>(c.offset), static_cast<uint16_t>(length), Step::newOffset});
      });
      shortest = c.length + 1;
    }
    if (!candidates_.empty() && candidates_.back().length > kLongCopy) {
      return at + candidates_.back().length - kLongCopy;
    }
    return 0;
  }

  std::vector<Arrival> steps() {
    std::vector<Arrival> steps;
    for (const Arrival* a = cheapestAt(size_); a->step != Step::start; a = &arrivals_[a->from]) {
      steps.push_back(*a);
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
  }

  uint32_t size_;
  std::vector<Arrival> arrivals_;
  std::vector<uint32_t> counts_;
  MatchFinder finder_;
  std::vector<Candidate> candidates_;
  static constexpr uint32_t kNotMeasured = std::numeric_limits<uint32_t>::max();
  // By offset, which is never larger than the data.
  std::vector<uint32_t> repeatFrom_ =
      std::vector<uint32_t>(std::min<size_t>(size_, kZx0MaxOffset) + 1, kNotMeasured);
  std::vector<uint32_t> repeatLength_ = std::vector<uint32_t>(repeatFrom_.size(), 0);
};

// ---- writing the stream ------------------------------------------------------------------

class StreamWriter {
 public:
  void bit(bool value) {
    if (mask_ == 0) {
      bitsAt_ = out_.size();
      out_.push_back(0);
      mask_ = 0x80;
    }
    if (value) out_[bitsAt_] |= mask_;
    mask_ >>= 1;
  }
  void byte(uint8_t value) { out_.push_back(value); }

  // The code of `value`, from its `skip`-th bit on, each data bit XORed with `flip`.
  void elias(uint32_t value, bool flip = false, int skip = 0) {
    int bits = 0;
    for (int shift = std::bit_width(value) - 2; shift >= 0; --shift) {
      if (bits++ >= skip) bit(false);
      if (bits++ >= skip) bit((((value >> shift) & 1) != 0) != flip);
    }
    if (bits >= skip) bit(true);
  }

  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
  size_t bitsAt_ = 0;
  uint8_t mask_ = 0;
};

// The first bit of the interlaced code of `value`: 1 only for the value 1.
bool firstEliasBit(uint32_t value) {
  return value == 1;
}

// The two codings differ in the first block's type bit. The first leaves it out; the paired
// one keeps it, a 0, so that every block has an even number of bits, and stores the first
// byte of bits as a decoder holds it once that bit is read: its other seven bits above a 1.
enum class Coding : bool { first, paired };

std::vector<uint8_t> encode(std::span<const uint8_t> data, const std::vector<Arrival>& steps,
                            Coding coding) {
  StreamWriter out;
  size_t at = 0;
  for (size_t k = 0; k < steps.size();) {
    const Arrival& s = steps[k];
    if (s.step == Step::literal) {
      size_t run = 0;
      while (k + run < steps.size() && steps[k + run].step == Step::literal) ++run;
      if (k > 0 || coding == Coding::paired) out.bit(false);
      out.elias(static_cast<uint32_t>(run));
      for (size_t j = 0; j < run; ++j) out.byte(data[at + j]);
      at += run;
      k += run;
    } else if (s.step == Step::repeat) {
      out.bit(false);
      out.elias(s.length);
      at += s.length;
      ++k;
    } else {
      out.bit(true);
      out.elias(offsetMsb(s.offset), true);
      uint32_t lengthCode = s.length - 1u;
      uint32_t low = 128 * offsetMsb(s.offset) - s.offset;
      out.byte(static_cast<uint8_t>(low << 1 | (firstEliasBit(lengthCode) ? 1 : 0)));
      out.elias(lengthCode, false, 1);
      at += s.length;
      ++k;
    }
  }
  out.bit(true);
  out.elias(kEndMarkerMsb, true);
  std::vector<uint8_t> stream = out.take();
  // The stream's first byte is a byte of bits, whose top bit is the type bit of literals.
  if (coding == Coding::paired) stream[0] = static_cast<uint8_t>(stream[0] << 1 | 1);
  return stream;
}

// ---- reading it back ---------------------------------------------------------------------

class StreamReader {
 public:
  explicit StreamReader(std::span<const uint8_t> stream) : stream_(stream) {}

  bool bit() {
    if (mask_ == 0) {
      bits_ = byte();
      mask_ = 0x80;
    }
    bool value = (bits_ & mask_) != 0;
    mask_ >>= 1;
    return value;
  }
  // The paired coding's first byte of bits: seven bits above a 1, the type bit of the first
  // block, literals, taken already.
  void firstBitsAfterTypeBit() {
    uint8_t first = byte();
    if ((first & 1) == 0) {
      throw Zx0Error("the stream's first byte of bits does not end with a 1, at byte 0");
    }
    bits_ = first >> 1;
    mask_ = 0x40;
  }
  uint8_t byte() {
    if (at_ >= stream_.size()) {
      throw Zx0Error("the stream ends inside a block, after its " + std::to_string(at_) + " bytes");
    }
    return stream_[at_++];
  }
  // A code's value, at most `limit`; `first` is its first bit when that was read already.
  uint32_t elias(uint32_t limit, const char* what, bool flip = false, int first = -1) {
    uint32_t value = 1;
    for (bool stop = first >= 0 ? first != 0 : bit(); !stop; stop = bit()) {
      value = value << 1 | (bit() != flip ? 1 : 0);
      if (value > limit) {
        throw Zx0Error(std::string(what) + " beyond " + std::to_string(limit) + " at byte " +
                       std::to_string(at_));
      }
    }
    return value;
  }
  size_t position() const { return at_; }

 private:
  std::span<const uint8_t> stream_;
  size_t at_ = 0;
  uint8_t bits_ = 0;
  uint8_t mask_ = 0;
};

class Decoder {
 public:
  Decoder(std::span<const uint8_t> stream, size_t maxOutput, Coding coding, const Zx0Limits& limits)
      : in_(stream),
        max_(maxOutput),
        coding_(coding),
        longestCopy_(static_cast<uint32_t>(limits.longestCopy)),
        nearestOffset_(static_cast<uint32_t>(limits.nearestOffset)) {}

  Zx0Decoded run() {
    if (coding_ == Coding::paired) in_.firstBitsAfterTypeBit();
    // After literals comes a copy from the last offset or a new one; after a copy, literals
    // or a new offset. The end marker is a new offset.
    bool newOffsetNext = literals();
    while (!newOffsetNext || newOffset()) newOffsetNext = in_.bit() || literals();
    size_t c = in_.position();
    size_t n = out_.bytes.size();
    out_.streamBytes = c;
    out_.inPlaceMargin = static_cast<size_t>(std::max<long>(0, widest_ + long(c) - long(n)));
    return std::move(out_);
  }

 private:
  // Literals, then a copy from the last offset unless a new one follows: whether it does.
  bool literals() {
    uint32_t length = in_.elias(kMaxLength, "a literal run");
    room(length);
    for (uint32_t k = 0; k < length; ++k) {
      uint8_t b = in_.byte();
      put(b);
    }
    if (in_.bit()) return true;
    length = in_.elias(longestCopy_, "a copy's length");
    if (offset_ == 0) {
      throw Zx0Error("a copy from the last offset before any offset, at byte " +
                     std::to_string(in_.position()));
    }
    copy(length);
    return false;
  }

  // A copy from a new offset; false at the end marker.
  bool newOffset() {
    uint32_t msb = in_.elias(kEndMarkerMsb, "an offset", true);
    if (msb == kEndMarkerMsb) return false;
    uint8_t low = in_.byte();
    offset_ = 128 * msb - (low >> 1);
    if (offset_ < nearestOffset_) {
      throw Zx0Error("a copy from " + std::to_string(offset_) + " byte back, nearer than " +
                     std::to_string(nearestOffset_) + ", at byte " +
                     std::to_string(in_.position()));
    }
    uint32_t length = in_.elias(longestCopy_ - 1, "a copy's length", false, low & 1) + 1;
    copy(length);
    return true;
  }

  void room(uint32_t length) {
    if (out_.bytes.size() + length > max_) {
      throw Zx0Error("the stream holds more than " + std::to_string(max_) + " bytes, at byte " +
                     std::to_string(in_.position()));
    }
  }
  void copy(uint32_t length) {
    if (offset_ > out_.bytes.size()) {
      throw Zx0Error("a copy reaches " + std::to_string(offset_ - out_.bytes.size()) +
                     " bytes before the start of the output, at byte " +
                     std::to_string(in_.position()));
    }
    room(length);
    for (uint32_t k = 0; k < length; ++k) put(out_.bytes[out_.bytes.size() - offset_]);
  }
  void put(uint8_t b) {
    out_.bytes.push_back(b);
    widest_ = std::max(widest_, long(out_.bytes.size()) - long(in_.position()));
  }

  StreamReader in_;
  size_t max_;
  Coding coding_;
  uint32_t longestCopy_;
  uint32_t nearestOffset_;
  Zx0Decoded out_;
  uint32_t offset_ = 0;
  long widest_ = std::numeric_limits<long>::min();  // written bytes ahead of the bytes read
};

}  // namespace

namespace {

// Limits within the format, or std::invalid_argument.
const Zx0Limits& checked(const Zx0Limits& limits) {
  if (limits.longestCopy < 2 || limits.longestCopy > kMaxLength || limits.nearestOffset < 1 ||
      limits.nearestOffset > 2) {
    throw std::invalid_argument("limits of a ZX0 stream beyond the format's");
  }
  return limits;
}

std::vector<uint8_t> compress(std::span<const uint8_t> data, Coding coding,
                              const Zx0Limits& limits) {
  if (data.empty())
    throw std::invalid_argument("ZX0 cannot hold no bytes: a stream begins with literals");
  if (data.size() > std::numeric_limits<uint32_t>::max() / kArrivals - 1) {
    throw std::invalid_argument("too many bytes for one ZX0 stream");
  }
  checked(limits);
  Parser parser(data, static_cast<uint32_t>(limits.longestCopy),
                static_cast<uint32_t>(limits.nearestOffset));
  return encode(data, parser.parse(), coding);
}

}  // namespace

std::vector<uint8_t> zx0Compress(std::span<const uint8_t> data) {
  return compress(data, Coding::first, {});
}

std::vector<uint8_t> zx0CompressPaired(std::span<const uint8_t> data) {
  return compress(data, Coding::paired, {});
}

std::vector<uint8_t> zx0CompressPaired(std::span<const uint8_t> data, const Zx0Limits& limits) {
  return compress(data, Coding::paired, limits);
}

Zx0Decoded zx0Decompress(std::span<const uint8_t> stream, size_t maxOutput) {
  return Decoder(stream, maxOutput, Coding::first, {}).run();
}

Zx0Decoded zx0DecompressPaired(std::span<const uint8_t> stream, size_t maxOutput) {
  return Decoder(stream, maxOutput, Coding::paired, {}).run();
}

Zx0Decoded zx0DecompressPaired(std::span<const uint8_t> stream, size_t maxOutput,
                               const Zx0Limits& limits) {
  return Decoder(stream, maxOutput, Coding::paired, checked(limits)).run();
}
