/*
 * Exercises the life cycle of assets held by a map: adding, lookup by name, release through safe
 * pointers and deletion. When the last safe pointer to an asset goes, the asset is only flagged;
 * the map's next update deletes it, so a request in between can revive it. The tests therefore
 * drop pointers, check the flag and then call the update. A probe asset reports its updates and
 * destructor through variables of the test, since the object itself can't be read once deleted.
 */
#include "media/asset_map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "media/asset.h"
#include "media/resource_manager.h"
#include "media/sound.h"
#include "tests/media/media_fixture.h"

namespace {

// An asset that reports its updates and its deletion.
class TProbeAsset : public TAsset {
public:
    // A null counter turns update counting off, for tests that only watch deletion.
    TProbeAsset(const std::string& name, bool& deleted, int* updates = nullptr)
        : deleted_(deleted), updates_(updates) {
        SetName(name);
    }
    ~TProbeAsset() override { deleted_ = true; }
    void Update(float) override {
        if (updates_ != nullptr) ++*updates_;
    }
    bool Load(const std::string&) override { return true; }
    void CreateResource() override {}
    void ReleaseResource() override {}

private:
    bool& deleted_;
    int* updates_;
};

}  // namespace

TEST(AssetMap, AnAssetIsDeletedAtTheUpdateAfterItsLastPointerGoes) {
    TAssetMap map;
    bool deleted = false;
    auto* asset = new TProbeAsset("a", deleted);
    ASSERT_TRUE(map.AddAsset(asset));
    EXPECT_EQ(asset->GetMap(), &map);

    // Never pointed at yet: not unreferenced.
    map.Update(0.1f);
    EXPECT_FALSE(deleted);

    // Heap-held pointers can be destroyed at a chosen moment. The second is a copy, so dropping
    // the first leaves one holder and the asset stays unflagged.
    auto first = std::make_unique<TSafePointer<TAsset*>>(asset);
    auto second = std::make_unique<TSafePointer<TAsset*>>(*first);
    first.reset();
    map.Update(0.1f);
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(asset->HasFlags(TAsset::Unreferenced));

    // Re-aiming the last pointer releases it too; the asset lives until the update.
    second->Reset();
    EXPECT_TRUE(asset->HasFlags(TAsset::Unreferenced));
    EXPECT_FALSE(deleted);
    EXPECT_EQ(map.FindAsset("a"), asset);
    map.Update(0.1f);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(map.FindAsset("a"), nullptr);
}

TEST(AssetMap, ASoundRequestedAgainBeforeTheUpdateIsTheSameObject) {
    TAssetMap map;
    // The caller owns the returned channel, and the channel in turn keeps the sound referenced.
    std::unique_ptr<TSoundChannel> channel(map.GetSound("door"));
    ASSERT_NE(channel, nullptr);
    TSound* sound = channel->GetSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetChannels().size(), 1u);

    channel.reset();
    EXPECT_TRUE(sound->HasFlags(TAsset::Unreferenced));
    EXPECT_TRUE(sound->GetChannels().empty());
    // The sound is still in the map under its path, so the request finds it and clears the flag.
    // Without that clearing, the update below would delete a sound in use.
    channel.reset(map.GetSound("door"));
    EXPECT_EQ(channel->GetSound(), sound);
    EXPECT_FALSE(sound->HasFlags(TAsset::Unreferenced));
    map.Update(0.0f);
    EXPECT_EQ(map.FindAsset("assets/sounds/door.ogg"), sound);

    // Once released and updated, a new request makes a new sound.
    channel.reset();
    // Deletion doesn't depend on elapsed time: a step of zero is enough.
    map.Update(0.0f);
    EXPECT_EQ(map.GetCount(), 0u);
}

TEST(AssetMap, SoundNamesBecomePathsInTheSoundsFolder) {
    struct Case {
        const char* name;
        const char* path;  // null: refused
    };
    // Backslashes become slashes and ".ogg" is added only to a name without a dot. The dot may sit
    // in a folder: "ambient.v2\\Wind" gets no extension, while "hall\\Step" becomes
    // "hall/Step.ogg". Parent steps, a leading slash and a drive letter are refused.
    const Case cases[] = {
        {"door", "assets/sounds/door.ogg"},
        {"Door.wav", "assets/sounds/Door.wav"},
        {"ambient.v2\\Wind", "assets/sounds/ambient.v2/Wind"},
        {"hall\\Step", "assets/sounds/hall/Step.ogg"},
        {"../music/theme", nullptr},
        {"hall\\..\\..\\x", nullptr},
        {"/etc/passwd", nullptr},
        {"C:\\sounds\\door", nullptr},
    };
    TAssetMap map;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TSoundChannel> channel(map.GetSound(c.name));
        if (c.path == nullptr) {
            EXPECT_EQ(channel, nullptr);
            continue;
        }
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->GetName(), c.path);
        EXPECT_EQ(channel->GetSound()->GetName(), c.path);
        EXPECT_NE(map.FindAsset(c.path), nullptr);
    }
}

TEST(AssetMap, AddingAnExistingNameLeavesTheMapUnchanged) {
    TAssetMap map;
    bool firstDeleted = false, secondDeleted = false;
    auto* first = new TProbeAsset("same", firstDeleted);
    // On the stack on purpose: a refused asset stays with its caller, so the map must never delete
    // it.
    TProbeAsset second("same", secondDeleted);
    ASSERT_TRUE(map.AddAsset(first));
    EXPECT_FALSE(map.AddAsset(&second));
    EXPECT_EQ(map.FindAsset("same"), first);
    EXPECT_EQ(second.GetMap(), nullptr);
    EXPECT_EQ(map.GetCount(), 1u);

    // Removing hands the asset back without deleting it.
    EXPECT_TRUE(map.RemoveAsset(first));
    EXPECT_EQ(first->GetMap(), nullptr);
    EXPECT_FALSE(firstDeleted);
    EXPECT_FALSE(map.RemoveAsset(first));
    delete first;
}

TEST(AssetMap, UpdateDoesNothingWhileAnotherThreadHoldsTheLock) {
    TAssetMap map;
    bool deleted = false;
    int updates = 0;
    auto* asset = new TProbeAsset("a", deleted, &updates);
    map.AddAsset(asset);
    // Flagged by hand, so the asset is due for deletion without any pointer having existed.
    asset->SetFlags(TAsset::Unreferenced);

    // The first flag proves the lock is held before the update starts; the second keeps it held
    // until the checks are done.
    std::atomic<bool> entered{false}, release{false};
    std::thread holder([&] {
        map.GetLock().Enter();
        entered = true;
        while (!release) std::this_thread::yield();
        map.GetLock().Leave();
    });
    while (!entered) std::this_thread::yield();
    map.Update(0.1f);
    EXPECT_EQ(updates, 0);
    EXPECT_FALSE(deleted);
    release = true;
    holder.join();

    // One update both calls the asset's own update and deletes it, flagged or not beforehand: the
    // count reaches 1 in the same pass.
    map.Update(0.1f);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(deleted);
}

TEST(AssetMap, DeletingAMapDeletesItsAssetsAndNullsEveryPointer) {
    bool deleted = false;
    auto* map = new TAssetMap();
    auto* asset = new TProbeAsset("a", deleted);
    map->AddAsset(asset);
    TSafePointer<TAsset*> assetPointer(asset);
    TSafePointer<TAssetMap*> mapPointer(map);
    // The channel outlives the map, so it must cope with losing its sound; its name stays
    // readable.
    std::unique_ptr<TSoundChannel> channel(map->GetSound("bell"));

    delete map;
    EXPECT_TRUE(deleted);
    EXPECT_EQ(assetPointer.Get(), nullptr);
    EXPECT_EQ(mapPointer.Get(), nullptr);
    EXPECT_EQ(channel->GetSound(), nullptr);
    EXPECT_EQ(channel->GetName(), "assets/sounds/bell.ogg");
}

TEST(AssetMap, AnAssetDeletedByItsOwnerLeavesItsMapAtOnce) {
    TAssetMap map;
    bool deleted = false;
    auto* asset = new TProbeAsset("a", deleted);
    ASSERT_TRUE(map.AddAsset(asset));
    delete asset;
    EXPECT_EQ(map.FindAsset("a"), nullptr);
    // Neither the update nor the map's own destruction reaches the deleted asset again.
    map.Update(0.1f);
    // The name is free again, and the map owns the new asset.
    EXPECT_TRUE(map.AddAsset(new TProbeAsset("a", deleted)));
}

using AssetMapManagerTest = WorkingFolderTest;

TEST_F(AssetMapManagerTest, TheManagersUpdateReachesEveryMapAndDeleteAllEmptiesOne) {
    CreateResourceManager();
    TResourceManager* manager = TResourceManager::Get();
    bool deleted = false, kept = false;
    int updates = 0;
    {
        TAssetMap questMap;
        EXPECT_TRUE(manager->HasAssetMap(&questMap));
        auto* asset = new TProbeAsset("gone", deleted, &updates);
        // The temporary pointer on the next line makes the asset lose its last holder, which flags
        // it. The "kept" asset never had a pointer, so the same update spares it.
        questMap.AddAsset(asset);
        { TSafePointer<TAsset*> released(asset); }
        GetAssetMap()->AddAsset(new TProbeAsset("kept", kept));
        manager->Update(0.02f);
        EXPECT_EQ(updates, 1);
        EXPECT_TRUE(deleted);
        EXPECT_EQ(GetAssetMap()->GetCount(), 1u);
    }
    EXPECT_EQ(updates, 1);
    // Unlike an update, this deletes assets that were never flagged.
    GetAssetMap()->DeleteAll();
    EXPECT_TRUE(kept);
    EXPECT_EQ(GetAssetMap()->GetCount(), 0u);
    manager->Update(0.02f);  // the quest map has left the set
}
