// file: URIs and the paths they name. Only file URIs name files here;
// any other scheme names none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnel::lsp {

/// The absolute, normalised path of a file URI ("file:///a/b%20c.a51" is
/// "/a/b c.a51"); nothing for another scheme, a remote host, a relative or
/// malformed URI, or one that names a NUL byte.
std::optional<std::string> path_of_uri(std::string_view uri);

/// The file URI of an absolute path, every byte but the unreserved ones
/// and '/' percent-encoded.
std::string uri_of_path(std::string_view path);

}  // namespace tarnel::lsp
