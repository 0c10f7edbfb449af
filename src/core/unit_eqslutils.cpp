#include "unit_eqslutils.h"

#include "inbox_reader.h"
#include "text_line_reader.h"

namespace tarvelin {

int eQSLCountInbox(const std::string& InboxFile) {
    TTextLineReader reader(InboxFile);
    int count = 0;
    std::string_view line;
    while (reader.ReadLine(line)) {
        if (IsRecordLine(line)) {
            ++count;
        }
    }
    return count;
}

} // namespace tarvelin
