#include "foundation/strings/address_text.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressText, LeavesThePasswordOutAndTheRestAsWritten) {
    const struct {
        const char* address;
        const char* logged;
    } cases[] = {
        {"https://someone:secret@example.org/downloads", "https://someone@example.org/downloads"},
        {"https://someone:pa:ss@example.org", "https://someone@example.org"},
        {"https://someone:@example.org", "https://someone@example.org"},
        // Addresses that can't be read: a port out of range, a blank in the host, no host.
        {"https://someone:secret@127.0.0.1:99999/downloads", "https://someone@127.0.0.1:99999/downloads"},
        {"http://someone:secret@bad host:3128", "http://someone@bad host:3128"},
        {"https://someone:secret@", "https://someone@"},
        // A password with characters no address holds unescaped.
        {"https://someone:se/cr?e#t@bad host", "https://someone@bad host"},
        {"https://someone:s@cret@127.0.0.1:99999", "https://someone@127.0.0.1:99999"},
        // Proxy values: without a scheme, and with an address in brackets.
        {"someone:secret@proxy:3128", "someone@proxy:3128"},
        {"//someone:secret@proxy:3128", "//someone@proxy:3128"},
        {"socks5h://someone:secret@[::1]:1080", "socks5h://someone@[::1]:1080"},
        // Nothing to leave out.
        {"https://someone@example.org", "https://someone@example.org"},
        {"https://example.org:8443/path@x", "https://example.org:8443/path@x"},
        {"https://[::1]:99999/", "https://[::1]:99999/"},
        {"http://127.0.0.1:notaport", "http://127.0.0.1:notaport"},
        {"ftp://", "ftp://"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddressWithoutPassword(QString::fromUtf8(c.address)).toStdString(), c.logged) << c.address;
    }
}

}  // namespace
