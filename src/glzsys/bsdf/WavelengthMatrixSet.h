#pragma once
// The direction-resolved results of one wavelength that the multi-layer BSDF optics hands on to
// the optical calculation: four single matrices (slots 1 to 4: the hemispherical vectors of the
// system Tf, Tb, Rf and Rb) and two lists (per layer the front-incidence and the
// back-incidence absorptance vector). Every vector is a 1 x N matrix, one column per incident
// patch. The set owns its matrices.

#include <memory>
#include <vector>

#include "glzsys/bsdf/DenseMatrix.h"

class WavelengthMatrixSet {
public:
    explicit WavelengthMatrixSet(double wavelength) : wavelength_(wavelength) {}

    double Wavelength() const { return wavelength_; }

    void AppendFirst(std::unique_ptr<DenseMatrix> matrix) { first_.push_back(std::move(matrix)); }
    void AppendSecond(std::unique_ptr<DenseMatrix> matrix) { second_.push_back(std::move(matrix)); }

    // Replaces (and frees) the matrix held in the slot.
    void SetMatrix1(std::unique_ptr<DenseMatrix> matrix) { slots_[0] = std::move(matrix); }
    void SetMatrix2(std::unique_ptr<DenseMatrix> matrix) { slots_[1] = std::move(matrix); }
    void SetMatrix3(std::unique_ptr<DenseMatrix> matrix) { slots_[2] = std::move(matrix); }
    void SetMatrix4(std::unique_ptr<DenseMatrix> matrix) { slots_[3] = std::move(matrix); }
    // Null until set.
    const DenseMatrix* GetMatrix1() const { return slots_[0].get(); }
    const DenseMatrix* GetMatrix2() const { return slots_[1].get(); }
    const DenseMatrix* GetMatrix3() const { return slots_[2].get(); }
    const DenseMatrix* GetMatrix4() const { return slots_[3].get(); }

    int FirstCount() const { return static_cast<int>(first_.size()); }
    int SecondCount() const { return static_cast<int>(second_.size()); }
    const DenseMatrix* GetFirstItem(int i) const { return first_[static_cast<std::size_t>(i)].get(); }
    const DenseMatrix* GetSecondItem(int i) const
    {
        return second_[static_cast<std::size_t>(i)].get();
    }
    // Number of columns of matrix i of the first list (the patch count of the basis).
    int GetFirstItemSize(int i) const { return GetFirstItem(i)->Columns(); }

    // Frees every matrix of both lists and the four slots.
    void Clear();

private:
    double wavelength_;
    std::vector<std::unique_ptr<DenseMatrix>> first_;
    std::vector<std::unique_ptr<DenseMatrix>> second_;
    std::unique_ptr<DenseMatrix> slots_[4];
};
