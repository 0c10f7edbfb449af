#pragma once

#include <string>

namespace tarvelin {

// Number of card record lines in the inbox export at InboxFile. Throws EInOutError when the
// file cannot be opened.
int eQSLCountInbox(const std::string& InboxFile);

} // namespace tarvelin
