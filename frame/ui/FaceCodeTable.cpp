/*
 * Holds the fixed table of face codes and finds which of them a text begins with by comparing its
 * first five bytes with each entry in turn.
 */
#include "frame/ui/FaceCodeTable.h"

#include <cstring>

namespace {

// An entry's position is the index Find returns, so reordering changes results. Too few entries
// would leave null pointers at the end, which Find would read.
constexpr std::array<const char*, FaceCodeTable::kCount> kCodes = {
    "#嗯哈", "#白眼", "#坏笑", "#抽烟", "#呲牙", "#大哭", "#调皮", "#发怒", "#飞吻", "#流汗", "#惊吓", "#囧囧", "#耍酷",
    "#犯困", "#鼻血", "#拍砖", "#爱钱", "#好色", "#好衰", "#呕吐", "#微笑", "#委屈", "#疑问", "#头晕", "#再见", "#安静",
    "#鄙视", "#害羞", "#魂魄", "#加油", "#抠鼻", "#佩服", "#睡觉", "#捂耳", "#邪恶", "#不行", "#好的", "#爱心", "#安慰",
    "#抱歉", "#闭嘴", "#便便", "#财神", "#打牌", "#大兵", "#呆住", "#电话", "#凋谢", "#恭喜", "#鼓掌", "#胡牌", "#饥饿",
    "#惊愕", "#礼物", "#没钱", "#玫瑰", "#敲打", "#庆祝", "#弱小", "#生病", "#生气", "#胜利", "#时间", "#太阳", "#偷笑",
    "#投降", "#握手", "#无聊", "#无奈", "#羡慕", "#心碎", "#摇头", "#有钱", "#月亮", "#炸弹", "#咒骂", "#猪头", "#无辜",
};

}  // namespace

const std::array<const char*, FaceCodeTable::kCount>& FaceCodeTable::Codes() { return kCodes; }

int FaceCodeTable::Find(std::string_view text) {
    // The length test must come first: memcmp below reads five bytes whatever the text holds.
    // Anything after them is ignored, so "#微笑abc" gives 20.
    if (text.size() < kCodeBytes || text[0] != '#') return -1;
    for (size_t i = 0; i < kCodes.size(); ++i) {
        if (std::memcmp(text.data(), kCodes[i], kCodeBytes) == 0) return static_cast<int>(i);
    }
    return -1;
}
