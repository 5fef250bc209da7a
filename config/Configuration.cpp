#include "config/Configuration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <charconv>
#include <chrono>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/Errors.h"

namespace korvel {

namespace {

struct KeyedField {
    std::string_view key;
    float NetworkState::*field;
};

// The file's order; the reader tests every key on every line, so the order
// matters to the writer only.
constexpr std::array<KeyedField, 12> kKeyedFields{{
    {"LearningRate", &NetworkState::LearningRate},
    {"Momentum", &NetworkState::Momentum},
    {"BiasInput", &NetworkState::BiasInput},
    {"Weight1", &NetworkState::Weight1},
    {"Weight2", &NetworkState::Weight2},
    {"Weight3", &NetworkState::Weight3},
    {"Weight4", &NetworkState::Weight4},
    {"Weight5", &NetworkState::Weight5},
    {"Weight6", &NetworkState::Weight6},
    {"Bias3", &NetworkState::BiasWeight3},
    {"Bias4", &NetworkState::BiasWeight4},
    {"Bias5", &NetworkState::BiasWeight5},
}};

// Six decimals, no exponent, always ".": to_chars ignores the locale, which
// the printf family does not once the toolkit has called setlocale.
// Infinities and not-a-numbers come out as to_chars spells them ("inf",
// "nan"); the reader does not take those for numbers, so such a line loads
// as no change rather than as a bogus value.
std::string ConfigurationText(const NetworkState& net) {
    std::string text;
    text.reserve(12 * 64);
    for (const KeyedField& k : kKeyedFields) {
        // 39 integer digits of the largest single, a sign, a point, six decimals.
        char number[64];
        const auto result = std::to_chars(number, number + sizeof number, static_cast<double>(net.*k.field),
                                          std::chars_format::fixed, 6);
        text.append(k.key);
        text.push_back('=');
        text.append(number, result.ptr);
        text.push_back('\n');
    }
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value after "=": blanks, a sign, digits with an optional "." part (at
// least one digit in all), an optional exponent that counts only when it has
// digits. The scanned token is rounded to single in one step. No value when
// there is no number, when the number does not fit a single (too large), or
// when it is the "0" of a hexadecimal literal, which would otherwise read as
// a silent zero.
std::optional<float> ScanValue(std::string_view text, std::size_t& length) {
    length = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;  // of the unsigned token handed to from_chars
    const std::size_t intBegin = i;
    while (i < n && IsDigit(text[i])) ++i;
    const std::size_t intEnd = i;
    std::size_t fracBegin = i;
    std::size_t fracEnd = i;
    if (i < n && text[i] == '.') {
        fracBegin = ++i;
        while (i < n && IsDigit(text[i])) ++i;
        fracEnd = i;
    }
    const bool hasPoint = fracBegin != intEnd;
    if (intEnd == intBegin && fracEnd == fracBegin) return std::nullopt;  // "." or nothing
    if (!hasPoint && i < n && (text[i] == 'x' || text[i] == 'X') &&
        text.substr(intBegin, intEnd - intBegin).find_first_not_of('0') == std::string_view::npos)
        return std::nullopt;

    long long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) {
            expNegative = text[j] == '-';
            ++j;
        }
        if (j < n && IsDigit(text[j])) {
            while (j < n && IsDigit(text[j])) {
                // Saturate: only the magnitude matters once it is this large.
                if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            if (expNegative) exponent = -exponent;
            i = j;
        }
    }

    length = i;
    float value = 0.0f;
    const auto result = std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range either way; only the side tells what the correctly
        // rounded single is. The decimal place of the first non-zero digit
        // says which side (the token is not zero, or it would be in range).
        const std::string_view digits = text.substr(intBegin, intEnd - intBegin);
        const std::string_view fraction = text.substr(fracBegin, fracEnd - fracBegin);
        long long place = 0;
        if (const std::size_t k = digits.find_first_not_of('0'); k != std::string_view::npos) {
            place = static_cast<long long>(digits.size() - 1 - k);
        } else {
            place = -static_cast<long long>(fraction.find_first_not_of('0') + 1);
        }
        if (place + exponent >= 0) return std::nullopt;  // beyond the largest single
        value = 0.0f;                                    // underflow rounds to zero
    } else if (result.ec != std::errc() || result.ptr != text.data() + i) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

void ApplyLine(std::string_view line, NetworkState& net) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) return;
    std::size_t length = 0;
    const std::optional<float> value = ScanValue(line.substr(equals + 1), length);
    if (!value) return;
    const std::string_view name = line.substr(0, equals);
    for (const KeyedField& k : kKeyedFields) {
        if (name.find(k.key) != std::string_view::npos) net.*k.field = *value;
    }
}

// Messages stay in the program's one language whatever LC_MESSAGES says.
std::string Reason(int error) {
    if (const char* text = strerrordesc_np(error)) return text;
    return "Unknown error " + std::to_string(error);
}

[[noreturn]] void ThrowSaveError(const std::filesystem::path& path, int error) {
    throw Error("Cannot save configuration to '" + path.string() + "': " + Reason(error));
}

[[noreturn]] void ThrowSaveError(const std::filesystem::path& path, const std::string& reason) {
    throw Error("Cannot save configuration to '" + path.string() + "': " + reason);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports what close said; a failed close can mean the
    // data never reached the disk.
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::string TempSuffix(unsigned attempt) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= static_cast<std::uint64_t>(::getpid()) << 32;
    seed += attempt * 0x9E3779B97F4A7C15ull;
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        seed ^= seed >> 33;
        seed *= 0xFF51AFD7ED558CCDull;
        seed ^= seed >> 29;
        suffix.push_back(kChars[seed % 36]);
    }
    return suffix;
}

// A file descriptor streambuf that raises on a read error, so that a line cut
// short by the error is never taken for a whole line.
class ReadFailure {
public:
    explicit ReadFailure(int error) : error(error) {}
    int error;
};

class FileReadBuffer : public std::streambuf {
public:
    explicit FileReadBuffer(int fd) : fd_(fd) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        for (;;) {
            const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                throw ReadFailure(errno);
            }
            if (got == 0) return traits_type::eof();
            setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
            return traits_type::to_int_type(*gptr());
        }
    }

private:
    int fd_;
    std::array<char, 65536> buffer_{};
};

}  // namespace

void WriteConfiguration(std::ostream& out, const NetworkState& net) {
    const std::string text = ConfigurationText(net);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void ReadConfiguration(std::istream& in, NetworkState& net) {
    std::string line;
    // getline fails on a stream gone bad, so a line the error cut short is
    // dropped; a last line without its end is still a whole line.
    while (std::getline(in, line)) ApplyLine(line, net);
}

// Saving goes to a new file beside the target that replaces it only once it
// is complete and on disk: a failed save leaves the old file as it was. The
// target is resolved through symbolic links first, so a linked configuration
// stays linked and its file is the one replaced; a dangling link is replaced
// by the new file. Only regular files are replaced: a directory or a device
// (think /dev/full as root) is refused rather than swapped for a file.
std::optional<float> ScanConfigurationNumber(std::string_view text, std::size_t& length) {
    return ScanValue(text, length);
}

void SaveConfigurationFile(const std::filesystem::path& path, const NetworkState& net) {
    std::filesystem::path target = path;
    std::error_code ec;
    if (std::filesystem::path resolved = std::filesystem::canonical(path, ec); !ec) target = resolved;

    struct stat existing {};
    bool exists = false;
    if (::stat(target.c_str(), &existing) == 0) {
        exists = true;
        if (S_ISDIR(existing.st_mode)) ThrowSaveError(path, EISDIR);
        if (!S_ISREG(existing.st_mode)) ThrowSaveError(path, "Not a regular file");
    } else if (errno != ENOENT) {
        ThrowSaveError(path, errno);
    }

    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // Hidden, and short enough that a long target name still leaves room.
    const std::string base = target.filename().string().substr(0, 200);

    std::filesystem::path temp;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0; ++attempt) {
        temp = folder / ("." + base + "." + TempSuffix(attempt) + ".tmp");
        // 0666 lets the umask decide, as for any file the user creates.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) ThrowSaveError(path, errno);
    }
    FileDescriptor file(fd);

    const auto fail = [&](int error) {
        if (file.get() >= 0) file.Close();
        ::unlink(temp.c_str());
        ThrowSaveError(path, error);
    };

    if (exists) {
        // The replacement keeps the old file's permissions and, where we may,
        // its owner; saving as another user must not hand the file to us.
        if (::fchmod(file.get(), existing.st_mode & 0777) != 0) fail(errno);
        if (::fchown(file.get(), existing.st_uid, existing.st_gid) != 0) {
            // Not allowed for an ordinary user; the file is then ours, as it
            // would be had we created it.
        }
    }
    if (const int error = WriteAll(file.get(), ConfigurationText(net))) fail(error);
    if (::fsync(file.get()) != 0) fail(errno);
    if (const int error = file.Close()) fail(error);
    if (::rename(temp.c_str(), target.c_str()) != 0) fail(errno);

    // Make the rename itself durable. The save has happened; a folder that
    // cannot be synced does not undo it.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void LoadConfigurationFile(const std::filesystem::path& path, NetworkState& net) {
    const auto openError = [&](const std::string& reason) {
        throw Error("Cannot open configuration '" + path.string() + "': " + reason);
    };
    // Non-blocking only for the open itself, so that a FIFO without a writer
    // cannot hang the window.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) openError(Reason(errno));
    FileDescriptor file(fd);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) openError(Reason(errno));
    if (S_ISDIR(status.st_mode)) openError(Reason(EISDIR));
    // Lines are read whole, so a device that never ends a line (/dev/zero)
    // would be read until memory runs out. A configuration is a file; a pipe
    // is still accepted, since something has to write into it.
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode)) openError("Not a regular file");
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) openError(Reason(errno));

    FileReadBuffer buffer(file.get());
    std::istream in(&buffer);
    in.exceptions(std::ios::badbit);  // hands the ReadFailure on instead of only marking the stream
    try {
        ReadConfiguration(in, net);
    } catch (const ReadFailure& failure) {
        throw Error("Cannot read configuration '" + path.string() + "': " + Reason(failure.error));
    }
}

}  // namespace korvel
