#pragma once

#include <optional>
#include <string>

// The user information of an address ("http://user:password@host/..."), taken out of it.
struct TURLUserInfo {
  std::string URL;  // the address without it
  std::string User;
  std::string Password;
};

// iURL's user name and password, percent-decoded, and iURL without them; none when iURL carries no
// user information or cannot be read. An address without a scheme is read as http, as a request
// reads it, and stays without one.
std::optional<TURLUserInfo> TakeURLUserInfo(const std::string& iURL);
// Whether the text of iURL shows user information (an "@" before the host's end) that
// TakeURLUserInfo cannot take out, since iURL cannot be read as an address.
bool HasInseparableURLUserInfo(const std::string& iURL);
