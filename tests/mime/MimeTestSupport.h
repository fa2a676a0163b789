#pragma once
// Helpers shared by the mail library's tests.

#include "mime/msmime.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace mimetest {

// Points ContentTypeOfFile at the small fixture table for the life of the object.
class FixtureMimeTypes {
public:
    FixtureMimeTypes()
    {
        mime::SetContentTypeRegistry(std::make_shared<mime::MimeTypesFileRegistry>(
            std::vector<std::string>{SORRELIND_FIXTURES "/mime/mime.types"}));
    }
    ~FixtureMimeTypes() { mime::SetContentTypeRegistry(nullptr); }
};

// The lines joined, each followed by CR LF.
inline std::string Crlf(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace mimetest
