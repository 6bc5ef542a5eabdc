#include "signing/signing_files.hpp"

#include "frame/files.hpp"
#include "frame/platform/paths.hpp"
#include "frame/quoting.hpp"

namespace signing {

namespace {

constexpr std::string_view jar_name = "apksigner.jar";
constexpr std::string_view key_name = "testkey.pk8";
constexpr std::string_view cert_name = "testkey.x509.pem";

// The same pair as scripts/make-test-key.sh makes, for a Windows console that has openssl.
constexpr std::string_view windows_make_key =
    "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 | openssl pkcs8 -topk8 -outform DER "
    "-nocrypt -out testkey.pk8 && openssl req -x509 -new -key testkey.pk8 -keyform DER -sha256 -days 10000 "
    "-subj /CN=testkey -out testkey.x509.pem";

// folder, the platform's separator unless the folder ends in one, name; empty without a folder.
std::string joined(std::string_view folder, std::string_view name, const path_syntax& syntax) {
    if (folder.empty()) return {};
    bool ends_in_separator = false;
    frame::for_each_char(folder, syntax.char_length, [&](std::size_t, std::string_view c) {
        ends_in_separator = c == "/" || (syntax.windows && c == "\\");
    });
    std::string path(folder);
    if (!ends_in_separator) path += syntax.windows ? '\\' : '/';
    return path + std::string(name);
}

// The installation prefix of a program in <prefix>/bin: the folder above the program's.
std::string posix_prefix(std::string_view program_folder) {
    if (program_folder.empty()) return "/usr";
    const std::size_t slash = program_folder.find_last_of('/');
    return slash == 0 || slash == std::string_view::npos ? "/" : std::string(program_folder.substr(0, slash));
}

bool is_file(const std::string& path) { return frame::path_exists(path) && !frame::is_folder(path); }

}  // namespace

std::string configuration_folder(std::string_view prefix) {
    while (prefix.size() > 1 && prefix.back() == '/') prefix.remove_suffix(1);
    if (prefix == "/" || prefix == "/usr") return "/etc/android-console-suite";
    return std::string(prefix) + "/etc/android-console-suite";
}

second_place installed_place() {
    const path_syntax syntax = native_path_syntax();
    const std::string folder = frame::platform::program_folder();
    if constexpr (frame::platform::files_beside_program) {
        return {joined(folder, jar_name, syntax), folder, std::string(windows_make_key)};
    } else {
        const std::string prefix = posix_prefix(folder);
        const std::string keys = configuration_folder(prefix);
        const std::string script = joined(prefix, "share/android-console-suite/make-test-key.sh", syntax);
        return {SUITE_APKSIGNER_JAR, keys,
                frame::as_one_argument(script) + " " + frame::as_one_argument(keys)};
    }
}

signing_files find_signing_files(const second_place& place, const file_test& is_file,
                                 const path_syntax& syntax) {
    signing_files files;
    auto quoted = [&](const std::string& path) { return frame::as_one_argument(path, syntax.char_length); };
    if (!is_file(std::string(jar_name)) && !place.jar.empty() && is_file(place.jar))
        files.jar = quoted(place.jar);
    if (is_file(std::string(key_name)) && is_file(std::string(cert_name))) return files;
    const std::string key = joined(place.key_folder, key_name, syntax);
    const std::string cert = joined(place.key_folder, cert_name, syntax);
    if (!key.empty() && is_file(key) && is_file(cert)) {
        files.key = quoted(key);
        files.cert = quoted(cert);
    } else {
        files.key_found = false;
    }
    return files;
}

signing_files find_signing_files() {
    return find_signing_files(installed_place(), is_file, native_path_syntax());
}

std::string missing_key_line(const second_place& place) {
    return "错误: 当前文件夹和\"" + place.key_folder + "\"里都没有测试密钥(" + std::string(key_name) + "和" +
           std::string(cert_name) + ")，签名会失败；生成密钥的命令: " + place.make_key;
}

}  // namespace signing
