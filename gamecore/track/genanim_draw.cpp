// Posing and drawing frame-animated objects.
//
// Frame-animated objects: posing a level's groups from its tracks at the current frame and drawing them,
// mirrored on a mirrored track, with the bound glow cards and sound emitters moved to the pose.
#include "gamecore/track/genanim.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/tracks.h"

#include "vornt/sound/sound.h"

#include <cstring>

// Turns keyframe tracks into one matrix per mesh group and draws the mesh with them. genanim_Draw
// finds the record of the chosen level, resets the shared buffer genanim_JOI, advances the
// top-level record's frame and has genanim_SetAnimInfo fill the buffer track by track. The group
// loop and the glow and sound bindings then read the same buffer, so it holds one object's pose at
// a time and the reset must precede the posing.
void genanim_InitFrameAnim(GenAnimInfo_t* info, Mesh3d_t* lodMesh)
{
    (void)info;
    // Without a mesh the whole buffer is reset; a larger mesh is cut to the buffer's size.
    const uint32_t n =
        lodMesh && lodMesh->nGrpCount < GENANIM_MAX_GROUPS ? lodMesh->nGrpCount : GENANIM_MAX_GROUPS;
    for (uint32_t g = 0; g < n; g++)
    {
        memset(&genanim_JOI[g], 0, sizeof genanim_JOI[g]);
        mtx4_Identity(&genanim_JOI[g].Xfm);
    }
}

// The first key whose frame span holds the frame, or -1.
static int _KeyAt(const GenAnimKey_t* keys, uint32_t count, float frame)
{
    for (uint32_t k = 0; k < count; k++)
        if (frame >= keys[k].nFirst && frame <= keys[k].nLast)
            return (int)k;
    return -1;
}

int genanim_SetAnimInfo(GenAnimInfo_t* info, int track, float frame, Mesh3d_t* lodMesh)
{
    while (info && info->pMesh != lodMesh)
        info = info->pLower;
    if (!info)
        return GENANIM_NO_LEVEL;
    const GenAnimTrack_t* tr = NULL;
    // A negative track is a complemented index: -3 means track 2, since ~-3 is 2. Otherwise the
    // first track with that group id wins.
    if (track < 0)
        tr = (uint32_t)~track < info->nTracks ? &info->pTracks[~track] : NULL;
    else
        for (uint32_t i = 0; i < info->nTracks && !tr; i++)
            if (info->pTracks[i].nGroupId == (uint32_t)track)
                tr = &info->pTracks[i];
    if (!tr)
        return GENANIM_NO_TRACK;
    int entry = 0;
    for (uint32_t e = 0; e < info->nEntries && !entry; e++)
        entry = info->aEntries[e].nGroupId == tr->nGroupId;
    if (!entry)
        return GENANIM_NO_ENTRY;
    int g = -1;
    for (uint32_t i = 0; i < lodMesh->nGrpCount && g < 0; i++)
        if (lodMesh->pGrp[i].nID == tr->nGroupId)
            g = (int)i;
    if (g < 0 || g >= GENANIM_MAX_GROUPS)
        return GENANIM_NO_GROUP;
    GenAnimJoint_t* joint = &genanim_JOI[g];
    Vec3_t pos = {{0.0f, 0.0f, 0.0f}};
    const int p = _KeyAt(tr->pPosKeys, tr->nPosKeys, frame);
    if (p >= 0)
    {
        // A key starting at frame 10 with x 2 and rate 0.5 gives x = 2 + 4 * 0.5 = 4 at frame 14.
        // With no key the position stays zero.
        const GenAnimKey_t* key = &tr->pPosKeys[p];
        const float df = frame - key->nFirst;
        for (int i = 0; i < 3; i++)
            pos.p[i] = key->af[i] + df * key->af[3 + i];
    }
    joint->Trans = pos;
    const int r = _KeyAt(tr->pRotKeys, tr->nRotKeys, frame);
    if (r >= 0)
    {
        const GenAnimKey_t* key = &tr->pRotKeys[r];
        Quat_t a, b, q;
        memcpy(a.p, key->af, sizeof a.p);
        // The last key, or one without a span, holds its own rotation.
        const int span = key->nLast - key->nFirst;
        // The weight runs from 0 at the key's first frame to 1 at its last, so a span of 10..20 at
        // frame 15 blends halfway to the next key. The blend is brought back to unit length before
        // it becomes a matrix.
        if ((uint32_t)r + 1 < tr->nRotKeys && span > 0)
        {
            memcpy(b.p, tr->pRotKeys[r + 1].af, sizeof b.p);
            quat_LinearInterpolate(&q, &a, &b, (frame - key->nFirst) / (float)span);
            quat_Unit(&q);
        }
        else
            q = a;
        Mtx3_t m;
        quat_QuatToMatrix3(&m, &q);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                joint->Xfm.m[i][j] = m.m[i][j];
    }
    // The position is added to the translation row, while a rotation overwrites its part. Posing a
    // group twice without genanim_InitFrameAnim in between would therefore add the positions up.
    for (int i = 0; i < 3; i++)
        joint->Xfm.m[3][i] += pos.p[i];
    return 0;
}

// 1 when the attached track is drawn mirrored.
static int _Mirrored(void)
{
    return Terrain_nCurrentTrack >= 0 && Terrain_nCurrentTrack < RACE_NUM_TRACKS &&
           (Tracks_aInfo[Terrain_nCurrentTrack].nFlags & TRACKS_FLAG_MIRRORED);
}

// p x the joint's transform (with its translation when point is set).
static void _ThroughJoint(Vec3_t* out, const Vec3_t* p, const GenAnimJoint_t* joint, int point)
{
    for (int c = 0; c < 3; c++)
        out->p[c] = p->p[0] * joint->Xfm.m[0][c] + p->p[1] * joint->Xfm.m[1][c] +
                    p->p[2] * joint->Xfm.m[2][c] + (point ? joint->Xfm.m[3][c] : 0.0f);
}

void genanim_Draw(WorldOb_t* ob)
{
    GenAnimInfo_t* top = (GenAnimInfo_t*)ob->pUserObject;
    if (!top || !ob->pMesh)
        return;
    Mesh3d_t* lod = mesh3d_DetermineLod(ob->pMesh, NULL);
    GenAnimInfo_t* level = top;
    while (level && level->pMesh != lod)
        level = level->pLower;
    if (!level || !level->nDrawFlag || !top->nDrawFlag)
        return;
    // Every return up to here comes before genanim_Work, so the frame stands still while the
    // object is not drawn.
    if (top->pfnPreDraw && !top->pfnPreDraw(ob, lod, top))
        return;
    const uint32_t groups = lod->nGrpCount < GENANIM_MAX_GROUPS ? lod->nGrpCount : GENANIM_MAX_GROUPS;
    genanim_InitFrameAnim(top, lod);
    // Advancing first means the pose below shows the new frame. The top-level record alone keeps
    // time, whichever level is drawn.
    genanim_Work(top);
    for (uint32_t t = 0; t < level->nTracks; t++)
        genanim_SetAnimInfo(level, ~(int)t, top->fFrame, lod);
    // Negating the x column, translation included, flips the posed result across x = 0. Done in
    // the buffer, it reaches the bound cards and emitters too.
    if (_Mirrored())
        for (uint32_t g = 0; g < groups; g++)
            for (int r = 0; r < 4; r++)
                genanim_JOI[g].Xfm.m[r][0] = -genanim_JOI[g].Xfm.m[r][0];
    const int depth = Xfm_nStackElements;
    for (uint32_t g = 0; g < groups; g++)
    {
        Xfm_t x;
        xfm_Push(xfm_BuildFrom4x4(&x, &genanim_JOI[g].Xfm));
        if (top->pfnGroup)
            top->pfnGroup(ob, lod, (int)g, top);
        mesh3d_DrawGroup(lod, &lod->pGrp[g], MESH3D_ALL_PLANES, 1);
        // Whatever the callback pushed goes with the group's own transform.
        if (Xfm_nStackElements > depth)
            xfm_PopN(Xfm_nStackElements - depth);
    }
    // Positions are computed from the rest values in the binding, not from the card's last
    // position, so nothing drifts from draw to draw. The direction takes the rotation but no
    // translation.
    for (uint32_t b = 0; b < level->nGlowBindings; b++)
    {
        const GenAnimGlowBinding_t* bind = &level->pGlow[b];
        _ThroughJoint(&bind->pCard->Position_MS, &bind->Pos, &genanim_JOI[bind->nGroup], 1);
        _ThroughJoint(&bind->pCard->UnitDirection_MS, &bind->Dir, &genanim_JOI[bind->nGroup], 0);
    }
    for (uint32_t b = 0; b < level->nSoundBindings; b++)
    {
        const GenAnimSoundBinding_t* bind = &level->pSound[b];
        _ThroughJoint(&bind->pEmitter->Position_LS, &bind->Pos, &genanim_JOI[bind->nGroup], 1);
    }
}
