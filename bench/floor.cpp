// The floor the engine is measured against: for each package given, inflate every page part
// and write the package again with those parts deflated anew and every other entry copied
// raw. It does no XML work at all, so it is the least any in-place rewrite can cost.
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool isPagePart(const char *name)
{
    return std::strncmp(name, "visio/pages/page", 16) == 0
        && std::strcmp(name + std::strlen(name) - 4, ".xml") == 0;
}

bool rewrite(const char *path)
{
    int error = 0;
    zip_t *archive = zip_open(path, 0, &error);
    if (!archive)
        return false;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(archive, i, 0);
        if (!name || !isPagePart(name))
            continue;
        zip_stat_t stat;
        if (zip_stat_index(archive, i, 0, &stat) != 0)
            continue;
        void *data = std::malloc(stat.size ? stat.size : 1);
        zip_file_t *file = zip_fopen_index(archive, i, 0);
        const zip_int64_t read = file ? zip_fread(file, data, stat.size) : -1;
        if (file)
            zip_fclose(file);
        if (read != zip_int64_t(stat.size)) {
            std::free(data);
            continue;
        }
        zip_source_t *source = zip_source_buffer(archive, data, stat.size, 1);
        if (zip_file_replace(archive, i, source, 0) != 0)
            zip_source_free(source);
        zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 6);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        if (!rewrite(argv[i])) {
            std::fprintf(stderr, "floor: cannot rewrite %s\n", argv[i]);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
