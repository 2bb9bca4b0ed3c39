// Qt's own messages in the window tests, held back while a test passes and printed as soon as it fails.
#pragma once

// Installs Qt's message handler and a listener of GoogleTest's; call once, after testing::InitGoogleTest. Messages
// from before the first test (start-up) come out with the first failure; those of a test, with that test's failure.
// Qt's fatal messages come out at once.
void HoldQtMessagesUntilAFailure();
