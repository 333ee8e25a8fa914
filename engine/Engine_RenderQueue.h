#pragma once
// Engine::RenderQueue: nothing in the scene graph draws while the tree is
// walked. Every visible leaf fills a RenderItem and submits it to the current
// queue, which routes it into a list; when the scene graph flushes a viewport
// the queue draws its lists in a fixed order and the scene graph clears them.
//
//   background   the viewport's background picture, in its own pixels
//   opaque       sorted by effect, mesh and sub-mesh, so that items sharing
//                states and geometry are drawn together
//   blended      sorted back to front by world z, ties in submission order
//   screen-space drawn on the frame's last viewport only (so once a frame),
//                one world unit at z = 0 being one window pixel
//
// A second, independent overlay list holds the GUI's screen records: the GUI
// adds them during its update and its HUD draws them once a frame, in window
// pixels, after all viewports (DrawScreenObjects).
//
// Each scene graph holds one queue; the queue constructed last is current and
// every producer reaches it through GetCurrent (none once it is destroyed).
// Main thread only. The lists keep their storage from frame to frame, so
// neither routing nor sorting allocates once the lists have grown.

#include "Core_MemoryPool.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Engine_Mesh.h"
#include "Engine_RenderItem.h"
#include "Engine_ScreenRecord.h"
#include "Math_Color.h"
#include "Math_Matrix4.h"
#include "Math_Point2D.h"
#include "Math_Vector3D.h"
#include "Renderer_Effect.h"
#include "Renderer_IRenderer.h"
#include "Renderer_ParticleEffect.h"
#include "Renderer_Pass.h"
#include "Renderer_Technique.h"
#include "Renderer_TextureCoverage.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Engine {

class RenderQueue {
public:
    template <typename T>
    using List = std::vector<T, Core::PoolAllocator<T>>;

    // Builds the default effects and the unit quad and becomes current.
    RenderQueue();
    // Stops being current when it is.
    ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    // The current queue, or none.
    static RenderQueue* GetCurrent();

    // Not counted; set once by the owning scene graph. Without a renderer the
    // passes draw nothing.
    void SetRenderer(Renderer::IRenderer* renderer) { renderer_ = renderer; }
    Renderer::IRenderer* GetRenderer() const { return renderer_; }

    // The camera of the viewport being rendered (kept counted until the next
    // one or the queue's end).
    void SetCamera(const Core::SmartPointer<Core::Object>& camera) { camera_ = camera; }
    const Core::SmartPointer<Core::Object>& GetCamera() const { return camera_; }

    // Where the owning scene graph keeps the frame's viewport count and the
    // index of the viewport being rendered; read at every Submit and Flush.
    // Without them (either null) every flush counts as the last viewport.
    void SetViewportCounters(const std::int32_t* viewportCount, const std::int32_t* currentViewport) {
        viewportCount_ = viewportCount;
        currentViewport_ = currentViewport;
    }
    bool IsLastViewport() const;

    // Routes the item into a list (a copy) or drops it. May first replace the
    // caller's effect and mesh (sprite quads, particles). Dropped: screen-space
    // items outside the last viewport, mesh-less items that are neither lines
    // nor points, mesh items without an effect or whose sub-mesh index does
    // not name a sub-mesh of the mesh, and sprite quads that change no pixel:
    // a colour of alpha 0 under the sprite effect's alpha blending (see
    // LeavesNoPixel), or a world matrix that folds the quad flat (a scale of
    // 0).
    void Submit(RenderItem& item);
    // Keeps a copy of a viewport background, drawn with the queue's
    // background effect; a record without a texture, or that is not one quad
    // (at most 6 indices over 4 vertices), is ignored.
    void SubmitBackground(const IScreenRecord& background);

    // The overlay list. AddScreenObject keeps renderable records only, and
    // drops those that change no pixel (LeavesNoPixel of their effect and
    // colour).
    void AddScreenObject(const Core::SmartPointer<IScreenRecord>& object);
    // Draws the overlay list by ascending depth (ties in order of adding) in
    // window pixels, then empties it. Records that share effect, effect
    // variant and texture go out as one draw, also past records they do not
    // overlap; the picture is the one drawing them one by one gives.
    void DrawScreenObjects();
    void ClearScreenObjects();
    // On by default; off, every screen record is its own draw.
    void SetScreenBatching(bool on) { screenBatching_ = on; }
    bool GetScreenBatching() const { return screenBatching_; }

    // Draws the background, opaque, blended and (on the last viewport)
    // screen-space lists.
    void Flush();
    // Empties the lists Flush draws (the screen-space list only on the last
    // viewport); the overlay list stays.
    void Clear();

    // The lists as they stand (for inspection).
    const List<RenderItem>& GetOpaqueItems() const { return opaque_; }
    const List<RenderItem>& GetBlendedItems() const { return blended_; }
    const List<RenderItem>& GetScreenSpaceItems() const { return screenSpace_; }
    int GetBackgroundCount() const { return static_cast<int>(backgrounds_.size()); }
    int GetScreenObjectCount() const { return static_cast<int>(overlay_.size()); }

    // The default effects and the unit quad sprites are drawn with.
    const Core::SmartPointer<Renderer::Effect>& GetLineEffect() const { return lineEffect_; }
    const Core::SmartPointer<Renderer::Effect>& GetPointEffect() const { return pointEffect_; }
    const Core::SmartPointer<Renderer::Effect>& GetSpriteEffect() const { return spriteEffect_; }
    const Core::SmartPointer<Renderer::Effect>& GetBackgroundEffect() const { return backgroundEffect_; }
    const Core::SmartPointer<Renderer::ParticleEffect>& GetParticleEffect() const { return particleEffect_; }
    const Core::SmartPointer<Mesh>& GetUnitQuad() const { return unitQuad_; }

    // True when drawing in `color` with `effect` cannot change a pixel: the
    // colour's alpha is 0 (or below) and the effect's one pass blends by
    // source alpha, only modulates its textures, uses no stencil and writes
    // no depth for such a fragment.
    static bool LeavesNoPixel(const Renderer::Effect* effect, const Math::Color& color);

    // The least overdraw (the area of a sprite batch's quads over the
    // viewport's) at which a batch draws its opaque cores first in depth
    // layers; below it the extra depth work costs more than it hides. 4 by
    // default; 0 whenever possible, infinity never.
    void SetLayeringOverdraw(float overdraw) { layeringOverdraw_ = overdraw; }
    float GetLayeringOverdraw() const { return layeringOverdraw_; }

    // Particle items are drawn at a reduced resolution (the renderer's
    // BeginReducedDraw) where the renderer can and it pays: when their quads
    // on screen add up to at least `share` of the viewport's area and to at
    // least twice the area of their box, so that the pixels saved outweigh
    // clearing the box in the buffer and putting it over the frame. Half
    // the resolution, a quarter where the quads pile up at least the
    // quarter overdraw deep over their box (many soft layers, whose sum
    // shows no detail a quarter of the resolution would lose), an eighth
    // where they pile up at least the eighth overdraw deep. Screen-space
    // items and items the producer did not measure, or did not cut for
    // reduced drawing (RenderItem::reducible), are drawn directly. A share
    // of a quarter and overdraws of 6 and 12 by default; 0 whenever
    // possible, infinity never.
    void SetReducedParticleShare(float share) { reducedParticleShare_ = share; }
    float GetReducedParticleShare() const { return reducedParticleShare_; }
    void SetQuarterParticleOverdraw(float overdraw) { quarterParticleOverdraw_ = overdraw; }
    float GetQuarterParticleOverdraw() const { return quarterParticleOverdraw_; }
    void SetEighthParticleOverdraw(float overdraw) { eighthParticleOverdraw_ = overdraw; }
    float GetEighthParticleOverdraw() const { return eighthParticleOverdraw_; }
    // The factor particles whose quads cover `area` pixels over a box of
    // `boxArea` pixels in a viewport of `viewportArea` pixels would be drawn
    // at: 1 (directly), 2, 4 or 8 (producers cut their quads for reduced
    // drawing when it was more than 1 the frame before).
    int ReducedParticleFactor(float area, float boxArea, float viewportArea) const {
        if (!(area > 0.0f && area >= reducedParticleShare_ * viewportArea && area >= 2.0f * boxArea)) return 1;
        if (area < quarterParticleOverdraw_ * boxArea) return 2;
        return area >= eighthParticleOverdraw_ * boxArea ? 8 : 4;
    }

    // Counts of the sprite batches and screen-record draws since the last
    // reset.
    struct BatchStatistics {
        int batches = 0;
        int layeredBatches = 0;
        // Sprites cut to the box of their visible texels, and opaque cores
        // drawn.
        int sprites = 0;
        // Of those, large ones cut to the outline of their visible texels.
        int outlined = 0;
        int opaqueCores = 0;
        // Screen records drawn, and the draw calls they took.
        int screenRecords = 0;
        int screenDraws = 0;
        // Particle items drawn at half resolution.
        int reducedParticles = 0;
    };
    const BatchStatistics& GetBatchStatistics() const { return statistics_; }
    void ResetBatchStatistics() { statistics_ = BatchStatistics(); }

private:
    // A background record's copy: one quad.
    struct Background {
        Core::SmartPointer<Renderer::Effect> effect;
        Core::SmartPointer<Renderer::ITexture> texture;
        Math::Matrix4 worldMatrix;
        Math::Matrix4 textureMatrix;
        std::array<Math::Vector3D, 4> vertices{};
        std::array<Math::Point2D, 4> texCoords{};
        Math::Color color;
        std::array<std::uint16_t, 6> indices{};
        std::int32_t indexCount = 0;
    };
    // What a sort orders: the keys and the position in the list, which also
    // keeps ties in submission order.
    struct SortEntry {
        const void* effect;
        const void* mesh;
        std::uint32_t subMesh;
        float depth;
        std::uint32_t index;
    };
    using SortList = List<SortEntry>;

    // The technique, pass and texture the items being drawn share: their
    // states are applied once and restored when the next item needs others.
    struct ActiveStates {
        Core::SmartPointer<Renderer::Technique> technique;
        const Renderer::Pass* pass = nullptr;
        const Renderer::ITexture* texture = nullptr;
    };
    // Sprite quads drawn as one array at most (a bound on the arrays).
    static constexpr std::size_t kMaxBatchQuads = 4096;

    // One sprite of a batch: its corners (unit-quad order: -x-y, +x-y, +x+y,
    // -x+y) in world space, in window space (x, y, z/w) when it lies parallel
    // to the screen, and in texels of the texture's level 0.
    struct BatchSprite {
        std::array<Math::Vector3D, 4> world;
        std::array<Math::Vector3D, 4> window;
        std::array<Math::Point2D, 4> texCoords;
        std::array<Math::Point2D, 4> texels;
        Math::Color color;
        Renderer::TextureCoverage::Shapes shapes;
        // The texture matrix is affine; the cell's shapes are known and
        // apply (samples from level 0).
        bool affine = false;
        bool shaped = false;
        // Cut to shapes.visible although its samples come from coarser
        // mipmap levels too (no core then), whose spread in texels of level
        // 0 is `reach`.
        bool mipmapCut = false;
        float reach = 0.0f;
    };
    // The arrays one draw of a batch sends.
    struct BatchArrays {
        List<float> positions;
        List<float> colors;
        List<float> texCoords;
        List<std::uint32_t> indices;
        void Clear() {
            positions.clear();
            colors.clear();
            texCoords.clear();
            indices.clear();
        }
    };

    bool AcceptsMeshItem(const RenderItem& item) const;
    void SortOpaque();
    void SortByDepth(List<RenderItem>& items);
    void DrawSorted(List<RenderItem>& items);
    void DrawItem(RenderItem& item, ActiveStates& active);
    // Begins the reduced-resolution draw of a particle item when it pays
    // (see SetReducedParticleShare) and the renderer can.
    bool BeginReducedParticles(const RenderItem& item);
    bool IsBatchable(const RenderItem& item) const;
    // Whether a sprite quad that shares its texture with no neighbour still
    // goes through the batch path, to be cut to what its texture shows: one
    // that covers a large part of the window (a backdrop panel, say).
    bool IsWorthCuttingAlone(const RenderItem& item) const;
    // Items [first, end) of the sorted order: sprite quads of one texture.
    void DrawSpriteBatch(List<RenderItem>& items, std::size_t first, std::size_t end, ActiveStates& active);
    static Renderer::TextureCoverage::Box TexelRegion(const BatchSprite& sprite);
    static Renderer::TextureCoverage::Box GrownVisibleBox(Renderer::TextureCoverage& coverage,
                                                          const Renderer::TextureCoverage::Box& region, float reach);
    // Appends the part of `sprite` inside the convex polygon `texels` (in
    // texels; the whole quad when `count` is 0) as a fan, in window space at
    // eye depth `z` when `window`, else in world space.
    void AddSpritePolygon(BatchArrays& arrays, const BatchSprite& sprite, const Math::Point2D* texels, int count,
                          bool window, float z, bool colors);
    void DrawBatchArrays(const BatchArrays& arrays, bool colors);
    // Makes the effect's states and the texture active, restoring the
    // previous ones first when they differ; false (nothing drawn) for an
    // effect without technique 0 and pass 0.
    bool BeginStates(Renderer::Effect* effect, const Core::SmartPointer<Renderer::ITexture>& texture, bool particle,
                     ActiveStates& active);
    void EndStates(ActiveStates& active);
    void DrawBackgrounds();
    void DrawScreenSpace();

    // Screen records in window pixels: their bounds, and the draws they are
    // gathered into (members chained in drawing order through `next`).
    struct ScreenBounds {
        float left, bottom, right, top;
        bool Overlaps(const ScreenBounds& o) const {
            return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
        }
    };
    struct ScreenMember {
        IScreenRecord* record;
        ScreenBounds bounds;
        std::uint32_t vertexCount;
        std::uint32_t next;
        // The member whose PrepareEffect gives this one's effect state: the
        // member itself, the last one before it that put a variant into its
        // effect, or none (the effect as the frame found it).
        std::uint32_t prepare;
    };
    struct ScreenBatch {
        Renderer::Effect* effect;
        Renderer::ITexture* texture;
        std::int32_t variant;
        // Triangles through identity matrices; others are drawn alone.
        bool joinable;
        ScreenBounds bounds;
        std::uint32_t head, tail, count;
    };
    // Gathers the sorted overlay records into screenBatches_.
    void GatherScreenBatches();
    void DrawScreenBatch(const ScreenBatch& batch, ActiveStates& active, std::int32_t& activeVariant);

    Renderer::IRenderer* renderer_ = nullptr;
    Core::SmartPointer<Core::Object> camera_;
    List<RenderItem> opaque_;
    List<RenderItem> screenSpace_;
    List<RenderItem> blended_;
    List<Core::SmartPointer<IScreenRecord>> overlay_;
    List<Background> backgrounds_;
    Core::SmartPointer<Renderer::Effect> lineEffect_;
    Core::SmartPointer<Renderer::Effect> pointEffect_;
    Core::SmartPointer<Renderer::Effect> spriteEffect_;
    Core::SmartPointer<Renderer::Effect> whiteSpriteEffect_;
    Core::SmartPointer<Renderer::Effect> backgroundEffect_;
    Core::SmartPointer<Renderer::ParticleEffect> particleEffect_;
    Core::SmartPointer<Mesh> unitQuad_;
    float layeringOverdraw_ = 4.0f;
    float reducedParticleShare_ = 0.25f;
    float quarterParticleOverdraw_ = 6.0f;
    float eighthParticleOverdraw_ = 12.0f;
    BatchStatistics statistics_;
    const std::int32_t* viewportCount_ = nullptr;
    const std::int32_t* currentViewport_ = nullptr;
    // Kept between frames so that sorting allocates nothing once warm.
    SortList order_;
    // The arrays of a sprite batch, kept between frames likewise.
    List<BatchSprite> batchSprites_;
    BatchArrays batchBlended_;
    BatchArrays batchOpaque_;
    // Screen-record batching, kept between frames likewise.
    bool screenBatching_ = true;
    List<ScreenMember> screenMembers_;
    List<ScreenBatch> screenBatches_;
    // Per effect, the last record gathered so far that puts a variant into
    // it.
    struct ScreenSetter {
        const Renderer::Effect* effect;
        std::uint32_t member;
        std::int32_t variant;
    };
    List<ScreenSetter> screenSetters_;
    BatchArrays screenArrays_;
};

}  // namespace Engine
