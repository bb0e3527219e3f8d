// The creature pool's life cycle: birth, fall, rooting, stem, withering, dogs and their bites,
// removal, and drawing.
#include <cstdint>

#include "app/app_state.h"
#include "creatures/creature.h"

namespace {

constexpr int kCreatureHeight = 50;  // a creature lands when its bottom passes the screen's edge
constexpr int kStemOffsetX = 16;     // the stem rises under the middle of the sprite
constexpr int kBirthLife = 500;
constexpr int kHighestStemTop = 400;
constexpr int kLongestDogStep = 5;
constexpr int kBiteReach = 50;  // a dog bites grass whose x is closer than this to its own

constexpr const char* kBirthMessage = "ペムル(%d)(タイプ%s)が生まれました\n";
constexpr const char* kDeathMessage = "草ペムル(%d)は死にました…\n";
constexpr const char* kBiteMessage = "犬ペムル(%d)は草ペムル(%d)に攻撃！\n";
constexpr const char* kGrassRemovedMessage = "草ペムル(%d)を殺しました\n";
constexpr const char* kDogRemovedMessage = "犬ペムル(%d)を殺しました\n";

// The rooted grass, in slot order, that dogs look through for a bite, with each one's x beside
// it: gathered at the start of each update so that a thousand dogs need not test a thousand
// slots each, and the scan reads one packed array. A grass that roots during the update joins in
// its place; one that dies is passed over by its kind.
int rootedSlots[kPoolSize];
std::int64_t rootedX[kPoolSize];
int rootedCount = 0;
int liveEnd = 0;  // no slot from here on is live: the steps walk no further

void GatherRootedGrass() {
  rootedCount = 0;
  for (int i = 0; i < liveEnd; i++) {
    if (pool[i].kind != RootedGrass) continue;
    rootedSlots[rootedCount] = i;
    rootedX[rootedCount++] = pool[i].x;
  }
}

void AddRootedGrass(int slot) {
  int at = rootedCount++;
  for (; at > 0 && rootedSlots[at - 1] > slot; at--) {
    rootedSlots[at] = rootedSlots[at - 1];
    rootedX[at] = rootedX[at - 1];
  }
  rootedSlots[at] = slot;
  rootedX[at] = pool[slot].x;
}

// Past the highest live slot: births, deaths and removals move it, and so may whoever fills the
// pool directly, so it is found again by each step that walks the pool.
int FindLiveEnd() {
  int end = kPoolSize;
  while (end > 0 && pool[end - 1].kind == Empty)
    end--;
  return end;
}

int LowestFreeSlot() {
  for (int i = 0; i < kPoolSize; i++) {
    if (pool[i].kind == Empty) return i;
  }
  return -1;
}

bool Airborne(const Creature& creature) {
  return std::int64_t{creature.y} + kCreatureHeight <= kScreenHeight;
}
bool Grounded(const Creature& creature) {
  return std::int64_t{creature.y} + kCreatureHeight >= kScreenHeight;
}

// Falls from startY by (frames since birth)^2 / 5, rounded down; grass that has landed roots.
void Fall(int slot, double frame) {
  Creature& creature = pool[slot];
  if (creature.kind != FallingGrass && creature.kind != Dog) return;
  if (Airborne(creature)) {
    // In 64 bits: a creature born far above the screen falls far. Its age is exact: the counter
    // and its truncation stay below 2^53.
    double frames = frame - static_cast<double>(creature.birthFrame);
    auto drop = static_cast<std::int64_t>(frames * frames / -5.0);
    creature.y = HeldInInt32(std::int64_t{creature.startY} - drop);
  } else if (creature.kind == FallingGrass) {
    creature.kind = RootedGrass;
    AddRootedGrass(slot);
  }
}

// Rises one pixel a frame to its stem top, then browns and loses a life a frame until it dies.
void GrowAndWither(int slot) {
  Creature& grass = pool[slot];
  if (grass.kind != RootedGrass) return;
  if (grass.y > grass.stemTop) grass.y -= 1;
  if (grass.y <= grass.stemTop) {
    grass.stemColor = KitMakeColor(127, 63, 0);
    grass.life -= 1;
  }
  if (grass.life < 1) {
    grass.kind = Empty;
    KitPrint(kDeathMessage, slot);
  }
}

// The lowest-indexed rooted grass within a dog's reach of x, or -1. |gx - x| < reach is one
// unsigned compare of gx - x + reach - 1 against 2 * reach - 1.
int GrassWithinReach(std::int32_t x) {
  const std::uint64_t from = static_cast<std::uint64_t>(kBiteReach - 1 - std::int64_t{x});
  constexpr std::uint64_t kWidth = 2 * kBiteReach - 1;
  for (int k = 0; k < rootedCount; k++) {
    if (static_cast<std::uint64_t>(rootedX[k]) + from < kWidth &&
        pool[rootedSlots[k]].kind == RootedGrass) {
      return rootedSlots[k];
    }
  }
  return -1;
}

// Steps 0 to 5 pixels, turns round once outside the screen, and on the ground bites one grass.
void WalkAndBite(int slot) {
  Creature& dog = pool[slot];
  if (dog.kind != Dog) return;
  dog.x = HeldInInt32(std::int64_t{dog.x} + KitRandom(kLongestDogStep) * dog.direction);
  if (dog.x < 0 || dog.x >= kScreenWidth) dog.direction = -dog.direction;
  if (!Grounded(dog)) return;
  int grass = GrassWithinReach(dog.x);
  if (grass < 0) return;
  pool[grass].life -= 1;
  KitPrint(kBiteMessage, slot, grass);
}

}  // namespace

void SpawnCreature() {
  int slot = LowestFreeSlot();
  if (slot < 0) return;
  KitPointer pointer = KitReadPointer();
  pointerX = pointer.x;
  pointerY = pointer.y;
  Creature& born = pool[slot];
  born.life = kBirthLife;
  born.sprite = creatureSprite;
  born.x = pointerX;
  born.y = pointerY;
  born.startY = pointerY;
  born.birthFrame = static_cast<std::int64_t>(frameCounter);
  born.direction = 2 * KitRandom(1) - 1;
  born.stemColor = KitMakeColor(0, 127, 0);
  born.kind = selectedKind;
  born.stemTop = KitRandom(kHighestStemTop);
  kindName = selectedKind == Dog ? "犬" : "草";
  KitPrint(kBirthMessage, slot, kindName);
}

void UpdateCreatures() {
  const double frame = frameCounter;
  liveEnd = FindLiveEnd();
  GatherRootedGrass();
  // Each step sees the kind the one before left, so a grass that lands also rises this frame.
  for (int i = 0; i < liveEnd; i++) {
    Fall(i, frame);
    GrowAndWither(i);
    WalkAndBite(i);
  }
}

void RemoveLastCreature() {
  for (int i = kPoolSize - 1; i >= 0; i--) {
    if (pool[i].kind == Empty) continue;
    bool wasDog = pool[i].kind == Dog;  // dogs never die, so removal is their only way out
    pool[i].kind = Empty;
    KitPrint(wasDog ? kDogRemovedMessage : kGrassRemovedMessage, i);
    return;
  }
}

void DrawCreatures() {
  for (int i = 0, end = FindLiveEnd(); i < end; i++) {
    const Creature& creature = pool[i];
    if (creature.kind == RootedGrass) {
      int stemX = HeldInInt32(std::int64_t{creature.x} + kStemOffsetX);
      KitDrawLine(stemX, kScreenHeight, stemX, creature.y, creature.stemColor, 1);
    }
    if (creature.kind != Empty) KitDrawSprite(creature.x, creature.y, creature.sprite, true);
  }
}
