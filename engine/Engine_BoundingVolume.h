#pragma once
// Engine::BoundingVolume: the box every scene node carries: a local box, a
// world box recomputed each frame from it, and a translucent debug mesh that
// shows the world box when the node's show-bounds flag is set.
//
// A plain value: copying copies both boxes and clones the debug mesh. Saved
// and loaded as nothing (the boxes are recomputed after a load). The debug
// mesh is made when first asked for (bounds are rarely shown); until then the
// volume keeps its colour and the corners the mesh would have.

#include "Core_SmartPointer.h"
#include "Engine_Mesh.h"
#include "Math_BoundingBox.h"
#include "Math_Color.h"
#include "Math_Matrix4.h"

namespace Core {
class File;
}

namespace Engine {

class BoundingVolume {
public:
    // Both boxes the cube of half-size 5 around the origin (corners only; the
    // centre and planes stay zero), and a debug mesh in a colour drawn from
    // the shared random source (three draws: red, green, blue), alpha 0.5.
    // The mesh's vertices stay at the origin until UpdateMesh.
    BoundingVolume();
    BoundingVolume(const BoundingVolume& other);
    BoundingVolume& operator=(const BoundingVolume& other);

    // World corner i = matrix x local corner i. The world box's centre and
    // planes are left as they were.
    void Transform(const Math::Matrix4& matrix);
    // World box = the box around both world boxes.
    void Merge(const BoundingVolume& other);
    // Local box = world box = box, then UpdateMesh.
    void SetBox(const Math::BoundingBox& box);
    // Debug-mesh vertex i = world corner i.
    void UpdateMesh();
    // A new debug mesh: 8 vertices at the origin in `color`, the 12 triangles
    // of a box and one translucent sub-mesh over them; the local box becomes
    // the default cube and the world box a copy of it.
    void BuildMesh(const Math::Color& color);

    const Math::BoundingBox& GetWorldBox() const { return worldBox_; }
    const Math::BoundingBox& GetLocalBox() const { return localBox_; }
    const Core::SmartPointer<Mesh>& GetMesh() const;

    void Save(Core::File&) const {}
    void Load(Core::File&) {}

private:
    Math::BoundingBox worldBox_;
    Math::BoundingBox localBox_;
    mutable Core::SmartPointer<Mesh> mesh_;
    // What the debug mesh is made from: its colour and its vertices.
    Math::Color color_;
    Math::Vector3D meshCorners_[8]{};
};

}  // namespace Engine
