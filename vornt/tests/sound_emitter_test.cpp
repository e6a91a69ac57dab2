// Tests of sound emitters.
//
// Sound emitters: positional ones sound once each time the microphone comes into range, the others in turn
// after their delay; chance spreads, dying arrays, retiring, the emitters that follow an object and the
// check of the sound data in a world block.
#include "vornt/tests/sound_fixture.h"

#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/tests/print_log.h"

#include <cmath>
#include <cstring>
#include <set>

namespace
{
struct SoundEmitterTest : SoundTest
{
    SoundMicrophone_t mic = {};

    void SetUp() override
    {
        SoundTest::SetUp();
        mic.fRadius = 800.0f;
        mic.fFacingZ = 1.0f;
        sound_SetMicrophone(&mic);
    }
    // An active emitter at the origin with one entry of the tone, priority 100, radius 100.
    static SoundEmitter_t Emitter(uint32_t flags, uint32_t sample = kTone, int loops = 1)
    {
        SoundEmitter_t e;
        memset(&e, 0, sizeof e);
        e.nFlags = SOUND_EMITTER_ACTIVE | flags;
        e.nEligibleChannelMask = 0xFFFFFFFFu;
        e.nNumSounds = 1;
        e.nPriority = 100;
        e.nSysvolCategory = 4;
        e.fRadius = 100.0f;
        e.fOoRadius = 0.01f;
        e.fOoRadius2 = 0.0001f;
        e.aSound[0] = {sample, SOUND_FLAG_POSITIONAL, 200, 128, (uint8_t)loops, 8};
        return e;
    }
    // The microphone at distance d straight ahead of the emitter at the origin.
    void MicAt(float d)
    {
        mic.Position = {{0, 0, -d}};
    }
    // One frame: the emitters worked (as the world drawing does), then the manager's frame step.
    static void Frame(SoundEmitter_t* e, int n = 1)
    {
        sound_WorkEmitters(e, n);
        sound_Work();
    }
    // The listener at d ft, one frame: the emitter's sound (null: none).
    Sound_t* SoundingAt(SoundEmitter_t* e, float d)
    {
        MicAt(d);
        Frame(e);
        return sound_GetEmitterSound(e);
    }
    // Frames until the emitter's sound ends (at most limit), the chip playing along.
    void RunOut(SoundEmitter_t* e, int limit = 40)
    {
        for (int i = 0; i < limit && sound_GetEmitterSound(e); i++)
        {
            bench->Frames(2);
            Frame(e);
        }
        ASSERT_EQ(nullptr, sound_GetEmitterSound(e)) << "the sound ended";
    }
};

TEST_F(SoundEmitterTest, APositionalEmitterSoundsOnceEachTimeTheListenerComesNear)
{
    SoundEmitter_t e = Emitter(0x800);
    // In range below 100^2 + 800^2 (806.2 ft).
    MicAt(810);
    Frame(&e);
    EXPECT_EQ(nullptr, sound_GetListed(0)) << "out of range: silent";
    Sound_t* s = SoundingAt(&e, 805);
    ASSERT_NE(nullptr, s);
    EXPECT_TRUE(s->nInternalFlags & SOUND_INT_HAS_VOICE);
    EXPECT_TRUE(e.nInternalFlags & SOUND_EMITTER_INT_IN_RANGE);
    EXPECT_EQ(SOUND_FLAG_POSITIONAL | SOUND_EMITTER_SOUND_FLAGS, s->nFlags);
    EXPECT_EQ(0xfff7ffc0u & SOUND_CHANNEL_BITS, s->nEligibleChannelMask) << "channels 6..18 at most";
    EXPECT_EQ(1 | SOUND_EMITTER_GROUP, s->nSoundGroupMask);
    EXPECT_FLOAT_EQ(100.0f, s->fRadius);
    EXPECT_EQ(&e, s->pUserData);

    // The listener stays: after the sound ends the emitter stays silent.
    MicAt(300);
    RunOut(&e);
    for (int i = 0; i < 5; i++)
        Frame(&e);
    EXPECT_EQ(nullptr, sound_GetListed(0)) << "once only while the listener stays";

    // Leaving and coming back sounds it again; leaving while it plays stops it at once.
    MicAt(900);
    Frame(&e);
    EXPECT_FALSE(e.nInternalFlags & SOUND_EMITTER_INT_IN_RANGE);
    ASSERT_NE(nullptr, SoundingAt(&e, 300));
    MicAt(900);
    Frame(&e);
    EXPECT_EQ(nullptr, sound_GetEmitterSound(&e));
    EXPECT_EQ(nullptr, sound_GetListed(0)) << "stopped when the listener left";
}

TEST_F(SoundEmitterTest, AnEmittedSoundFollowsItsEmitterAndFadesWithDistance)
{
    SoundEmitter_t e = Emitter(0x800, kLongTone, 0);
    Sound_t* s = SoundingAt(&e, 200);
    ASSERT_NE(nullptr, s);
    // Against both radii (900 ft), straight ahead (x1.2): 200 x (1 - d / 900) x 1.2.
    EXPECT_NEAR(200.0f * (1.0f - 200.0f / 900.0f) * 1.2f, s->fVolume, 1e-3f);
    e.Position_WS = {{0, 0, 400}}; // the owner moves the emitter away
    Frame(&e);
    EXPECT_FLOAT_EQ(400.0f, s->Position.p[2]) << "the callback moves the sound with it";
    Frame(&e);
    EXPECT_NEAR(200.0f * (1.0f - 600.0f / 900.0f) * 1.2f, s->fVolume, 1e-3f);
}

TEST_F(SoundEmitterTest, ANonPositionalEmitterWaitsItsDelayBetweenSounds)
{
    SoundEmitter_t e = Emitter(0);
    e.nDelayBetweenSounds = 30;
    Frame(&e);
    ASSERT_NE(nullptr, sound_GetEmitterSound(&e)) << "the first work emits";
    EXPECT_EQ(30, e.nCounter);
    RunOut(&e);
    // The count runs only between sounds: 30 works after the end bring it to 0, the 31st emits.
    EXPECT_EQ(30, e.nCounter) << "not counted while the sound played";
    for (int i = 0; i < 30; i++)
        Frame(&e);
    EXPECT_EQ(nullptr, sound_GetEmitterSound(&e));
    EXPECT_EQ(0, e.nCounter);
    Frame(&e);
    EXPECT_NE(nullptr, sound_GetEmitterSound(&e)) << "31 works after the end";
}

TEST_F(SoundEmitterTest, EntriesGoInTurnFromTheSecondOrByChance)
{
    SoundEmitter_t e = Emitter(0);
    for (int i = 0; i < 3; i++)
        e.aSound[i] = {kTone, 0, (uint8_t)(10 + i), 128, 1, 8};
    auto Next = [&]()
    {
        sound_WorkEmitters(&e, 1);
        Sound_t* s = sound_GetEmitterSound(&e);
        int volume = s ? s->nHomeVolume : -1;
        sound_StopSound(s);
        return volume;
    };
    // One entry: always entry 0.
    EXPECT_EQ(10, Next());
    EXPECT_EQ(10, Next());
    e.nNumSounds = 3;
    e.nCurrentSoundIndex = 0;
    EXPECT_EQ((std::vector<int>{11, 12, 10, 11}), (std::vector<int>{Next(), Next(), Next(), Next()}));
    e.nFlags |= SOUND_EMITTER_RANDOM_ENTRY;
    std::set<int> seen;
    for (int i = 0; i < 60; i++)
        seen.insert(Next());
    EXPECT_EQ((std::set<int>{10, 11, 12}), seen);
    // A count beyond the ten entries the record holds plays nothing.
    e.nNumSounds = 11;
    EXPECT_EQ(-1, Next());
}

TEST_F(SoundEmitterTest, ChanceSpreadsStayInTheirRanges)
{
    SoundEmitter_t e = Emitter(SOUND_EMITTER_RANDOM_VOLUME | SOUND_EMITTER_RANDOM_PITCH |
                               SOUND_EMITTER_RANDOM_LOOPS | SOUND_EMITTER_RANDOM_DELAY);
    e.aSound[0] = {kTone, 0, 200, 40, 8, 8};
    e.nDelayBetweenSounds = 40;
    std::set<int> volumes, pitches, loops, delays;
    for (int i = 0; i < 200; i++)
    {
        e.nCounter = 0;
        sound_WorkEmitters(&e, 1);
        Sound_t* s = sound_GetEmitterSound(&e);
        ASSERT_NE(nullptr, s);
        volumes.insert(s->nHomeVolume);
        pitches.insert(s->nHomePitch);
        loops.insert(s->nLoops);
        delays.insert(e.nCounter);
        sound_StopSound(s);
    }
    // volume 50 + up to 150, pitch 128 - 20 + up to 40, loops 2 + up to 6, delay 10 + up to 30.
    const struct
    {
        const char* what;
        const std::set<int>& seen;
        int lo, hi;
    } rows[] = {{"volume", volumes, 50, 199},
                {"pitch", pitches, 108, 147},
                {"loops", loops, 2, 7},
                {"delay", delays, 10, 39}};
    for (const auto& row : rows)
    {
        EXPECT_GE(*row.seen.begin(), row.lo) << row.what;
        EXPECT_LE(*row.seen.rbegin(), row.hi) << row.what;
        EXPECT_GT(row.seen.size(), 3u) << row.what << " spreads";
    }
    // Few loops still play at least once.
    e.aSound[0].nLoops = 1;
    e.nCounter = 0;
    sound_WorkEmitters(&e, 1);
    ASSERT_NE(nullptr, sound_GetEmitterSound(&e));
    EXPECT_EQ(1, sound_GetEmitterSound(&e)->nLoops);
}

TEST_F(SoundEmitterTest, ADyingArrayFadesLoudSoundsAndStopsQuietOnes)
{
    SoundEmitter_t e[2] = {Emitter(0x800, kLongTone, 0), Emitter(0x800, kLongTone, 0)};
    e[1].Position_WS = {{0, 0, 1500}};
    e[1].aSound[0].nVolume = 60;
    mic.fRadius = 2000.0f;
    sound_SetMicrophone(&mic);
    MicAt(0);
    Frame(e, 2);
    Sound_t* loud = sound_GetEmitterSound(&e[0]);
    Sound_t* quiet = sound_GetEmitterSound(&e[1]);
    ASSERT_TRUE(loud && quiet);
    ASSERT_GT(loud->fVolume, 32.0f);
    ASSERT_LE(quiet->fVolume, 32.0f);

    // Volume 200 at the microphone itself: 10 + (200 - 32) x 0.4035874 = 77 frames.
    EXPECT_EQ(0, sound_EmitterListDying(e, 2));
    EXPECT_FALSE(e[0].nInternalFlags & SOUND_EMITTER_INT_IN_RANGE);
    EXPECT_EQ(nullptr, e[0].pCurrentSound);
    EXPECT_EQ(nullptr, e[1].pCurrentSound);
    EXPECT_EQ(loud, sound_GetListed(0));
    EXPECT_EQ(nullptr, sound_GetListed(1)) << "the quiet one stopped at once";
    SoundModifier_t* fade = sound_GetModifier(loud, SOUND_MODIFIER_FADE);
    ASSERT_NE(nullptr, fade);
    EXPECT_EQ(77, fade->nFramesLeft);
    EXPECT_TRUE(fade->nFlags & SOUND_MODIFIER_STOP_AT_END);

    // The sector comes back while the old sound fades: the emitter sounds anew and the fading sound stays
    // let go of.
    sound_Work();
    EXPECT_EQ(nullptr, sound_GetEmitterSound(&e[0]));
    Frame(e, 1);
    Sound_t* again = sound_GetEmitterSound(&e[0]);
    ASSERT_NE(nullptr, again);
    EXPECT_NE(loud, again);
    for (int i = 0; i < 78; i++)
        Frame(e, 1);
    EXPECT_EQ(again, sound_GetEmitterSound(&e[0])) << "the fade's end did not take the new sound";
    EXPECT_EQ(again, sound_GetListed(0));
    EXPECT_EQ(nullptr, sound_GetListed(1)) << "the faded one stopped";
}

TEST_F(SoundEmitterTest, AnEmitterRetiresAfterItsSounds)
{
    SoundEmitter_t e = Emitter(SOUND_EMITTER_RETIRE);
    e.nDieAfterNSounds = 2;
    for (int i = 0; i < 2; i++)
    {
        Frame(&e);
        ASSERT_NE(nullptr, sound_GetEmitterSound(&e)) << i;
        RunOut(&e);
    }
    EXPECT_EQ(2, e.nSoundsPlayed);
    Frame(&e);
    EXPECT_FALSE(e.nFlags & SOUND_EMITTER_ACTIVE) << "retired";
    EXPECT_EQ(nullptr, sound_GetListed(0));

    // Removing an emitter stops the sound it holds a voice for.
    SoundEmitter_t f = Emitter(0, kLongTone, 0);
    Frame(&f);
    ASSERT_NE(nullptr, sound_GetEmitterSound(&f));
    EXPECT_EQ(0, sound_RemoveEmitter(&f));
    EXPECT_EQ(nullptr, sound_GetListed(0));
    Frame(&f);
    EXPECT_EQ(nullptr, sound_GetListed(0)) << "out of work";
}

TEST_F(SoundEmitterTest, AStaleSoundPointerIsForgottenNotStopped)
{
    // World data outlives the manager's reset: the record the emitter pointed at now serves another sound.
    SoundEmitter_t e = Emitter(0x800, kLongTone, 0);
    Sound_t* old = SoundingAt(&e, 100);
    ASSERT_NE(nullptr, old);
    sound_Reset();
    sound_SetMicrophone(&mic);
    Sound_t* other = sound_PlayEZ(kLongTone, 200, 128, 100, 0, nullptr);
    ASSERT_EQ(old, other) << "the same pool record";
    MicAt(1000);
    Frame(&e);
    EXPECT_EQ(other, sound_GetListed(0)) << "the other sound plays on";
    EXPECT_EQ(nullptr, e.pCurrentSound);

    // A pointer the data came with is none either.
    Sound_t outside = {};
    e.pCurrentSound = &outside;
    EXPECT_EQ(nullptr, sound_GetEmitterSound(&e));
}

TEST_F(SoundEmitterTest, NothingWhileTheModuleIsOffOrTheEmitterInactive)
{
    SoundEmitter_t e = Emitter(0);
    e.nFlags &= ~SOUND_EMITTER_ACTIVE;
    e.nInternalFlags = SOUND_EMITTER_INT_CAME_INTO_VIEW;
    Frame(&e);
    EXPECT_EQ(nullptr, sound_GetListed(0));
    EXPECT_EQ(0u, e.nInternalFlags) << "the came-into-view mark is cleared on every pass";
    e.nFlags |= SOUND_EMITTER_ACTIVE;
    sound_Enable(0);
    EXPECT_EQ(0, sound_WorkEmitters(&e, 1));
    sound_Enable(1);
    EXPECT_EQ(nullptr, sound_GetListed(0));
}

TEST_F(SoundEmitterTest, AnObjectsEmittersFollowItsPose)
{
    SoundEmitter_t e[2] = {Emitter(0x800), Emitter(0x800)};
    e[0].Position_LS = {{10, 0, 0}};
    e[1].Position_LS = {{0, 0, 5}};
    ObjectSoundEmitters_t os = {};
    os.nEmitters = 2;
    os.pEmitters = e;
    WorldInstance_t instance = {};
    instance.pObjectSound = &os;
    WorldOb_t ob;
    worldob_Init(&ob);
    ob.pInstance = &instance;
    orient_BuildRotY(&ob.Orient, 0x4000); // a quarter turn about y
    ob.Orient.Pos = {{100, 0, 200}};
    MicAt(0);
    EXPECT_EQ(2, obsound_WorkObjectSoundEmitters(&ob));
    // World = x row 0 + y row 1 + z row 2 of the pose's rotation, plus its position.
    for (int i = 0; i < 2; i++)
        for (int k = 0; k < 3; k++)
        {
            float expected = ob.Orient.Pos.p[k];
            for (int r = 0; r < 3; r++)
                expected += e[i].Position_LS.p[r] * ob.Orient.Rot.m[r][k];
            EXPECT_NEAR(expected, e[i].Position_WS.p[k], 1e-4f) << i << " " << k;
        }
    EXPECT_NEAR(0.0f, e[0].Position_WS.p[0] - 100.0f, 1e-4f) << "a quarter turn takes x across to z";
    EXPECT_NEAR(10.0f, std::abs(e[0].Position_WS.p[2] - 200.0f), 1e-4f);
    EXPECT_TRUE(e[0].nInternalFlags & SOUND_EMITTER_INT_IN_RANGE) << "worked";

    instance.pObjectSound = nullptr;
    EXPECT_EQ(0, obsound_WorkObjectSoundEmitters(&ob));
    ob.pInstance = nullptr;
    EXPECT_EQ(0, obsound_WorkObjectSoundEmitters(&ob));
}

// A world block's sound data laid out by hand in one buffer: header, one sector, one instance, an object
// sound and four emitters: the block's own, two of the sector and the object's.
struct SoundBlock
{
    WorldBlock_t block;
    WorldSector_t sector;
    WorldInstance_t instance;
    ObjectSoundEmitters_t objectSound;
    SoundEmitter_t emitters[4];
};

TEST_F(SoundEmitterTest, AWorldBlocksSoundDataIsCheckedAtLoad)
{
    static SoundBlock b;
    auto Reset = [&]()
    {
        memset(&b, 0, sizeof b);
        b.block.nSectors = 1;
        b.block.pSectors = &b.sector;
        b.block.nInstances = 1;
        b.block.pInstances = &b.instance;
        b.block.nSoundEmitters = 1;
        b.block.pSoundEmitters = b.emitters;
        b.sector.nSoundEmitters = 2;
        b.sector.pSoundEmitterArray = &b.emitters[1];
        b.instance.pObjectSound = &b.objectSound;
        b.objectSound.nEmitters = 1;
        b.objectSound.pEmitters = &b.emitters[3];
        for (SoundEmitter_t& e : b.emitters)
            e.nNumSounds = 10;
    };
    ObjCheck_t check = {(const char*)&b, sizeof b, "HSOUNDS__00", "World", PrintLog::Collect};
    Reset();
    EXPECT_EQ(1, sound_CheckWorldEmitters(&check, &b.block));

    const struct
    {
        const char* what;
        void (*damage)(SoundBlock&);
        const char* message;
    } rows[] = {
        {"an emitter of 11 sounds", [](SoundBlock& s) { s.emitters[0].nNumSounds = 11; },
         "the block's sound emitters: emitter 0 names 11 sounds"},
        {"a sector's emitters past the end", [](SoundBlock& s) { s.sector.nSoundEmitters = 4; },
         "sector 0's sound emitters: 4 do not lie inside"},
        {"a sector's emitter of 11 sounds", [](SoundBlock& s) { s.emitters[2].nNumSounds = 11; },
         "sector 0's sound emitters: emitter 1 names 11"},
        {"an object sound outside", [](SoundBlock& s) { s.instance.pObjectSound = &s + 1; },
         "instance 0's object sound does not lie inside"},
        {"an object's emitters past the end", [](SoundBlock& s) { s.objectSound.nEmitters = 2; },
         "instance 0's sound emitters: 2 do not lie inside"},
        {"the block's count past the end", [](SoundBlock& s) { s.block.nSoundEmitters = 5; },
         "the block's sound emitters: 5 do not lie inside"},
        {"an object's emitter of 11 sounds", [](SoundBlock& s) { s.emitters[3].nNumSounds = 11; },
         "instance 0's sound emitters: emitter 0 names 11"},
    };
    for (const auto& row : rows)
    {
        Reset();
        row.damage(b);
        PrintLog::Lines().clear();
        EXPECT_EQ(0, sound_CheckWorldEmitters(&check, &b.block)) << row.what;
        EXPECT_TRUE(PrintLog::Printed(row.message)) << row.what;
    }
}
} // namespace
