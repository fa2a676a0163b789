// Decodes every message of the development corpus when it has been unpacked under
// /tmp/corpus (tar xzf dev-corpus.tar.gz -C /tmp/corpus); skipped otherwise.

#include "mime/msmsg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

using namespace mime;

namespace {

const char* kCorpusDir = "/tmp/corpus/eml";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return std::move(content).str();
}

} // namespace

TEST(Corpus, EveryMessageDecodesSanely)
{
    if (!std::filesystem::is_directory(kCorpusDir))
        GTEST_SKIP() << "corpus not unpacked at " << kCorpusDir;
    std::map<std::string, int> fallbacks;
    int messages = 0;
    int withAttachments = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kCorpusDir)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().string());
        const std::string data = ReadFile(entry.path());
        TmsMessage message;
        TmsMessageDecoder().Decode(message, data);
        ++messages;
        if (message.Attachments.Count() > 0)
            ++withAttachments;
        // A decoded message keeps its header block, and the error fallback keeps the whole input.
        EXPECT_FALSE(message.Headers.empty());
        bool fellBack = false;
        for (int i = 0; i < message.Attachments.Count(); ++i) {
            const TmsAttItem& item = message.Attachments.Items(i);
            EXPECT_FALSE(item.FileName().empty());
            if (item.FileName() == kOriginalMessageName && item.ContentType() == "message/rfc822") {
                fellBack = true;
                EXPECT_EQ(item.Data, data);
            }
        }
        if (fellBack) {
            ASSERT_GE(message.Body.size(), 3u);
            ++fallbacks[message.Body[message.Body.size() - 2] + " " + entry.path().filename().string()];
        }
    }
    std::cout << messages << " messages, " << withAttachments << " with attachments, " << fallbacks.size()
              << " fell back\n";
    for (const auto& [text, count] : fallbacks)
        std::cout << "  " << text << "\n";
    EXPECT_GT(messages, 0);
}
