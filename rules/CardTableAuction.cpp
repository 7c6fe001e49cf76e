// CCardTable auction: bids for the bank in points and the end of the
// auction.
#include <algorithm>

#include "rules/CardTable.h"

int CCardTable::Bid(const BidMessage* bid, int* over) {
    if (over) *over = 0;
    if (!bid) return 0;
    // A bid is taken only in the auction, from the chair whose turn it is,
    // while the bid table has room.
    const int chair = bid->chair;
    if (!(status_ & TABLE_STATUS_AUCTION) || !IsChair(chair) || chair != turnChair_ ||
        bidCount_ >= static_cast<int>(std::size(bids_))) {
        return 0;
    }
    BidEntry& entry = bids_[bidCount_++];
    entry = BidEntry{chair, bid->pass, bid->value, {}};
    const bool descending = (options_ & TABLE_OPT_DESCENDING_AUCTION) != 0;
    bool ended = false;
    if (!bid->pass && (descending ? bid->value <= bottomBid_ : bid->value >= topBid_)) {
        currentBid_ = bid->value;
        banker_ = chair;
        ended = true;
    } else if ((options_ & TABLE_OPT_SINGLE_PASS_AUCTION) && bidCount_ >= chairCount_) {
        // One round: the best of the first bids, a later equal one
        // replacing an earlier one; nobody bidding leaves the default.
        bool any = false;
        for (int i = 0; i < chairCount_; ++i) {
            const BidEntry& b = bids_[i];
            if (b.pass) continue;
            if (descending ? b.value <= currentBid_ : b.value >= currentBid_) {
                currentBid_ = b.value;
                banker_ = b.chair;
                any = true;
            }
        }
        if (!any) currentBid_ = defaultBid_;
        ended = true;
    }
    if (ended) {
        if (over) *over = 1;
    } else {
        SetTurnChair(NextChair(turnChair_));
    }
    return 1;
}

int CCardTable::EndAuctionStep() {
    EndAuction();
    SetTurn(banker_, callWait_);
    AssignBankerSides();
    return 1;
}
