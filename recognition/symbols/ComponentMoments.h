#pragma once

// Moment invariants of the black pixels inside a rectangle of the page, read through the run image. Coordinates
// are taken from the rectangle's centre (integer halves) in units of half its diagonal; the raw moments are means
// over the black pixels, the central moments move the origin to the centroid, and the features are Hu's first
// invariant and the square roots of the second to sixth (the fifth and sixth as absolute values). Built on the
// stack for one rectangle; keeps nothing between uses.

class CRunImage;

class CComponentMoments {
public:
    explicit CComponentMoments(const CRunImage& runImage) : m_runImage(runImage) {}

    // The rectangle [x0, x1) x [y0, y1): the black count, the centroid and every moment.
    void Compute(int x0, int y0, int x1, int y1);
    // The mean of u^p v^q over the black pixels of the current rectangle; 0 without black pixels or for a
    // rectangle at most one pixel wide or high.
    double RawMoment(int p, int q) const;

    double Phi1() const;
    double SqrtPhi2() const;
    double SqrtPhi3() const;
    double SqrtPhi4() const;
    double SqrtAbsPhi5() const;
    double SqrtAbsPhi6() const;

    int GetCount() const { return m_count; }
    double GetR() const { return m_r; }
    double CentroidX() const { return m_xBar; }
    double CentroidY() const { return m_yBar; }
    double Mu11() const { return m_mu11; }
    double Mu20() const { return m_mu20; }
    double Mu02() const { return m_mu02; }

private:
    const CRunImage& m_runImage;
    mutable double m_r = 0.0;
    double m_xBar = 0.0, m_yBar = 0.0;
    int m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    int m_count = 0;
    double m_m00 = 0.0;
    double m_M11 = 0.0, m_M20 = 0.0, m_M02 = 0.0, m_M03 = 0.0, m_M30 = 0.0, m_M12 = 0.0, m_M21 = 0.0;
    double m_mu11 = 0.0, m_mu20 = 0.0, m_mu02 = 0.0, m_mu12 = 0.0, m_mu21 = 0.0, m_mu30 = 0.0, m_mu03 = 0.0;
};
