// Decodes arbitrary bytes as a whole message, as mail and as a news article, and walks what came
// out. Parser errors must end in the decoder's fallback, never leave it.

#include "mime/msmsg.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    mime::TmsMessage message;
    message.Clear();
    mime::TmsMessageDecoder().Decode(message, input);
    std::size_t total = message.GetContentType().size();
    for (int i = 0; i < message.Attachments.Count(); ++i)
        total += message.Attachments.Items(i).Data.size() + message.Attachments.Items(i).FileName().size();
    for (const auto& line : message.Body)
        total += line.size();

    mime::TmsArticle article;
    article.Clear();
    mime::TmsArticleDecoder().Decode(article, input);
    return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
