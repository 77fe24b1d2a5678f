#pragma once

// Writes real zip archives with libzip for the package tests, including
// hostile ones: escaping names, symbolic links, huge declared contents.

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace zoqtest {

struct ZipItem {
    enum class Kind { File, Directory, Symlink };
    std::string name;
    std::string data; // content, or the target of a link
    Kind kind = Kind::File;
    std::uint64_t zeros = 0; // when set, the content is this many zero bytes
    bool store = false;      // no compression
};

inline ZipItem zipFile(std::string name, std::string data)
{
    return {std::move(name), std::move(data)};
}
inline ZipItem zipFolder(std::string name)
{
    return {std::move(name), {}, ZipItem::Kind::Directory};
}
inline ZipItem zipLink(std::string name, std::string target)
{
    return {std::move(name), std::move(target), ZipItem::Kind::Symlink};
}
inline ZipItem zipZeros(std::string name, std::uint64_t count)
{
    return {std::move(name), {}, ZipItem::Kind::File, count};
}

namespace detail {

struct ZeroSource {
    std::uint64_t size = 0;
    std::uint64_t position = 0;
};

inline zip_int64_t zeroSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<ZeroSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        std::uint64_t const n = std::min<std::uint64_t>(length, source->size - source->position);
        std::memset(data, 0, n);
        source->position += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = source->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 0;
    case ZIP_SOURCE_FREE:
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

} // namespace detail

// Writes items, in this order, as the archive at path; false on any failure.
inline bool writeZip(std::string const& path, std::vector<ZipItem> const& items)
{
    if (items.empty()) {
        // libzip writes no file for an archive without entries: the end record alone.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        char const end[22] = {'P', 'K', 5, 6};
        out.write(end, sizeof end);
        return bool(out);
    }
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr)
        return false;
    bool ok = true;
    for (ZipItem const& item : items) {
        if (item.kind == ZipItem::Kind::Directory) {
            ok = ok && zip_dir_add(zip, item.name.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
            continue;
        }
        zip_source_t* source = nullptr;
        if (item.zeros > 0)
            source = zip_source_function(zip, detail::zeroSource, new detail::ZeroSource{item.zeros, 0});
        else
            source = zip_source_buffer(zip, item.data.data(), item.data.size(), 0);
        zip_int64_t const index = source ? zip_file_add(zip, item.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
            ok = false;
            continue;
        }
        if (item.store)
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        else if (item.zeros > 0)
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
        if (item.kind == ZipItem::Kind::Symlink) {
            ok = ok
                 && zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                     0120777u << 16)
                        == 0;
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    return ok;
}

// Overwrites the signature of the first central directory record, so that the
// archive's directory no longer reads.
inline bool corruptCentralDirectory(std::string const& path)
{
    std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
    std::string bytes((std::istreambuf_iterator<char>(io)), std::istreambuf_iterator<char>());
    std::size_t const at = bytes.find(std::string("PK\x01\x02", 4));
    if (at == std::string::npos)
        return false;
    io.seekp(static_cast<std::streamoff>(at));
    io.write("XX\x01\x02", 4);
    return bool(io);
}

// Flips one byte of a stored entry's content in the file.
inline bool flipStoredByte(std::string const& path, std::string const& content)
{
    std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
    std::string bytes((std::istreambuf_iterator<char>(io)), std::istreambuf_iterator<char>());
    std::size_t const at = bytes.find(content);
    if (at == std::string::npos)
        return false;
    io.seekp(static_cast<std::streamoff>(at));
    io.put(static_cast<char>(bytes[at] ^ 0x20));
    return bool(io);
}

} // namespace zoqtest
