// The floor the engine is measured against: the least any correct in-place find and replace
// in package drawings must do, with no XML work at all. For each package given it reads the
// file in one read, opens it read-only from memory, inflates every page part and looks for the
// find bytes in it, builds a new archive in memory with those parts deflated anew (at the
// engine's level) and every other entry copied as it is stored, and replaces the file the way
// the engine saves: a temporary file beside it, written in one write, flushed to the disk,
// renamed over the file, and the folder flushed.
//
// usage: brimwell-bench-floor [--no-fsync] [--find BYTES] FILE...
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The level the engine deflates changed parts at.
constexpr zip_uint32_t deflateLevel = 6;

bool flushToDisk = true;
std::string_view findBytes = "e";
unsigned long long hits = 0;

bool isPagePart(std::string_view name)
{
    constexpr std::string_view folder = "visio/pages/";
    return name.size() > folder.size() + 4 && name.substr(0, folder.size()) == folder
        && name.find('/', folder.size()) == std::string_view::npos
        && name.substr(name.size() - 4) == ".xml";
}

bool readFile(const char *path, std::vector<char> &bytes)
{
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status = {};
    bool ok = ::fstat(descriptor, &status) == 0;
    bytes.resize(ok ? size_t(status.st_size) : 0);
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t count = ::read(descriptor, bytes.data() + done, bytes.size() - done);
        ok = count > 0;
        done += ok ? size_t(count) : 0;
    }
    ::close(descriptor);
    return ok;
}

bool writeAll(int descriptor, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t count = ::write(descriptor, data, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        size -= size_t(count);
    }
    return true;
}

// Replaces the file at path with bytes as the engine does.
bool replaceFile(const std::string &path, const char *data, size_t size)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string temporary = folder + "/."
        + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".floor-"
        + std::to_string(::getpid());
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    bool ok = writeAll(descriptor, data, size) && (!flushToDisk || ::fsync(descriptor) == 0);
    ok = ::close(descriptor) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (flushToDisk) {
        const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory >= 0) {
            ::fsync(directory);
            ::close(directory);
        }
    }
    return true;
}

bool rewrite(const std::string &path)
{
    std::vector<char> input;
    if (!readFile(path.c_str(), input))
        return false;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *inputSource = zip_source_buffer_create(input.data(), input.size(), 0, &error);
    zip_t *source = inputSource ? zip_open_from_source(inputSource, ZIP_RDONLY, &error) : nullptr;
    if (!source) {
        if (inputSource)
            zip_source_free(inputSource);
        return false;
    }
    zip_source_t *outputSource = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(outputSource);
    zip_t *output = zip_open_from_source(outputSource, ZIP_TRUNCATE, &error);
    bool ok = output != nullptr;

    const zip_int64_t count = ok ? zip_get_num_entries(source, 0) : 0;
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        const char *name = zip_get_name(source, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        ok = name != nullptr;
        if (!ok)
            break;
        zip_source_t *entry = nullptr;
        const bool page = isPagePart(name);
        if (page) {
            zip_stat_t stat;
            zip_file_t *file = nullptr;
            ok = zip_stat_index(source, zip_uint64_t(i), 0, &stat) == 0
                && (file = zip_fopen_index(source, zip_uint64_t(i), 0)) != nullptr;
            char *data = ok ? static_cast<char *>(std::malloc(stat.size ? stat.size : 1)) : nullptr;
            ok = ok && zip_fread(file, data, stat.size) == zip_int64_t(stat.size);
            if (file)
                zip_fclose(file);
            if (ok) {
                const char *end = data + stat.size;
                for (const char *at = data;
                     (at = static_cast<const char *>(
                          ::memmem(at, size_t(end - at), findBytes.data(), findBytes.size())));
                     at += findBytes.size())
                    ++hits;
                entry = zip_source_buffer(output, data, stat.size, 1);
            }
            if (!entry)
                std::free(data);
        } else {
            entry = zip_source_zip(output, source, zip_uint64_t(i), 0, 0, -1);
        }
        ok = entry != nullptr;
        const zip_int64_t added = ok ? zip_file_add(output, name, entry, ZIP_FL_ENC_RAW) : -1;
        if (ok && added < 0)
            zip_source_free(entry);
        ok = added >= 0;
        if (ok && page)
            ok = zip_set_file_compression(output, zip_uint64_t(added), ZIP_CM_DEFLATE, deflateLevel)
                == 0;
    }
    if (output && (!ok || zip_close(output) != 0)) {
        zip_discard(output);
        ok = false;
    }
    zip_discard(source);

    zip_stat_t stat;
    std::vector<char> archive;
    if (ok && zip_source_stat(outputSource, &stat) == 0 && zip_source_open(outputSource) == 0) {
        archive.resize(stat.size);
        ok = zip_source_read(outputSource, archive.data(), stat.size) == zip_int64_t(stat.size);
        zip_source_close(outputSource);
    } else {
        ok = false;
    }
    zip_source_free(outputSource);
    zip_error_fini(&error);
    return ok && replaceFile(path, archive.data(), archive.size());
}

} // namespace

int main(int argc, char *argv[])
{
    // As brimwell-cli does: without TZ, glibc stats /etc/localtime at every mktime(), which
    // libzip calls for every entry of an archive it opens.
    ::setenv("TZ", ":/etc/localtime", 0);
    int failures = 0;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--no-fsync") {
            flushToDisk = false;
        } else if (argument == "--find" && i + 1 < argc) {
            findBytes = argv[++i];
        } else {
            ++files;
            if (!rewrite(argv[i])) {
                std::fprintf(stderr, "brimwell-bench-floor: cannot rewrite %s\n", argv[i]);
                ++failures;
            }
        }
    }
    std::fprintf(stderr, "files=%d failed=%d hits=%llu\n", files, failures, hits);
    return failures ? 1 : 0;
}
