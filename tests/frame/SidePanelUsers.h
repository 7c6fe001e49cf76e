#pragma once
// The side-panel tests' users: a seated player and a look-on user, each a
// fresh record with its id, name and chair.
#include "frame/GameApp.h"
#include "frame/UserRecords.h"

namespace side_panel_users {

inline UserRecord& Seat(CGameApp& app, int chair, int userId, const char* name) {
    UserRecord& user = app.ChairUser(chair);
    user = UserRecord{};
    user.userId = userId;
    CopyTextField(user.userName, sizeof user.userName, name);
    user.chairNo = chair;
    return user;
}

// A watcher of `chair` in look-on slot `slot`.
inline UserRecord& Watch(CGameApp& app, int slot, int userId, const char* name, int chair) {
    UserRecord& user = app.LookOnUser(slot);
    user = UserRecord{};
    user.userId = userId;
    CopyTextField(user.userName, sizeof user.userName, name);
    user.chairNo = chair;
    user.isLookOn = 1;
    return user;
}

}  // namespace side_panel_users
