#pragma once
// Chairs and screen seats: the own chair is seat 0, at the bottom, and the
// others follow it round the table. A look-on user sees the table from the
// chair he watches.

// -1 for a chair outside 0..chairCount-1.
constexpr int ChairToSeat(int chair, int ownChair, int chairCount) {
    if (chair < 0 || chair >= chairCount) return -1;
    return ((chair - ownChair) % chairCount + chairCount) % chairCount;
}

// -1 for a seat outside 0..chairCount-1.
constexpr int SeatToChair(int seat, int ownChair, int chairCount) {
    if (seat < 0 || seat >= chairCount) return -1;
    return (ownChair + seat) % chairCount;
}

constexpr int NextChair(int chair, int chairCount) { return (chair + 1) % chairCount; }
constexpr int PrevChair(int chair, int chairCount) { return (chairCount + chair - 1) % chairCount; }
