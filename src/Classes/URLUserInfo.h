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
// user information or cannot be read. An address without a scheme is read as http and rebuilt with
// it, as a request reads it.
std::optional<TURLUserInfo> TakeURLUserInfo(const std::string& iURL);
