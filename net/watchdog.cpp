// The watch over the clock handshake: the notice, the 30-second question and the Escape abort.
#include "net/watchdog.h"

#include "net/peer.h"
#include "platform/keys.h"
#include "platform/msgbox.h"
#include "core/clock.h"

namespace {

const char* noticeText = TEXT_CONNECTION_NOTICE;
bool noticeShown;

}  // namespace

void setConnectionNotice(const char* text) { noticeText = text; }

bool connectionNoticeShown() { return noticeShown; }

void resetWatchdog() {
    noticeText = TEXT_CONNECTION_NOTICE;
    noticeShown = false;
}

void checkLink(bool watching) {
    if (!watching) {
        if (!noticeShown) showMessageBox(noticeText, NOTICE_CAPTION, MESSAGE_BOX_OK);
        noticeShown = true;
        peerLink.linkDeadline = localTime() + LINK_DEADLINE_MS;
        return;
    }
    if (keyHeld(KEY_CODE_ESCAPE)) endNetworkSetUp(TEXT_CONNECTION_ABORTED, EXIT_CONNECTION_ABORTED);
    // A wrapping comparison: localTime passes 2^32 ms after 49.7 days.
    if (static_cast<int32_t>(localTime() - peerLink.linkDeadline) > 0) {
        if (showMessageBox(TEXT_NO_CONNECTION, NET_CAPTION, MESSAGE_BOX_RETRY_CANCEL) != MESSAGE_ANSWER_RETRY) {
            endNetworkSetUp(TEXT_CONNECTION_ABORTED, EXIT_CONNECTION_ABORTED);
        }
        // Counted from the closing of the box: the time it stayed open is not held against the link.
        peerLink.linkDeadline = localTime() + LINK_DEADLINE_MS;
    }
}
