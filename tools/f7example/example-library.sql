-- The example library: records to calculate with on the first day, built by f7example on top of
-- a blank library at the current schema. Every record is an example (its Comment, Description or
-- Source says so): generic values from public standards and published generic data, never a
-- product's data. Lengths in mm, U-factors in W/m2K, temperatures in degrees C.
--
-- The clear float glasses get their spectra from a physical model (the two ExampleSodaLime
-- tables at the end); f7example writes the spectra and then stores the integrated values the
-- program's own optics compute from them.

-- ---- Environmental conditions ---------------------------------------------------------------
-- Condition rows: Index 1 U-factor inside, 2 U-factor outside, 3 SHGC inside, 4 SHGC outside.
-- ConvectionModel 0 and 1 are the standard outside and inside film models, 3 a fixed combined
-- (convective + radiative) coefficient taken from hc.

-- NFRC 100 (winter: 21 inside, -18 outside, wind 5.5 m/s) and NFRC 200 (summer: 24 inside, 32
-- outside, wind 2.75 m/s, 783 W/m2 sun): the values of the blank library's template record.
INSERT INTO EnvCond (ID, Name, Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, UvalOutside)
VALUES (1, 'NFRC 100 winter / NFRC 200 summer (example)', 0, 100, 0, 0, 0, 0);
INSERT INTO Conditions (ParentID, [Index], T, AirSpeed, AirDirection, RadiationFlux, Trad, Erad, hc, hr,
                        ConvectionModel, RadiationModel, C1, C2, C3, C4, C5, C6, C7, C8, Status, Timestamp)
VALUES (1, 1, 21.0, 0.0, 0, 0.0, 21.0, 1.0, 0.0, 0.0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100),
       (1, 2, -18.0, 5.5, 0, 0.0, -18.0, 1.0, 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100),
       (1, 3, 24.0, 0.0, 0, 0.0, 24.0, 1.0, 0.0, 0.0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100),
       (1, 4, 32.0, 2.75, 0, 783.0, 32.0, 1.0, 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100);

-- EN 673 declared value: fixed combined coefficients, 7.7 W/m2K inside (vertical glazing,
-- uncoated inner surface) and 25 W/m2K outside, as EN 673 gives them, and 15 K between inside
-- and outside around a mean of 10 C. No sun: the record is for U-factors.
INSERT INTO EnvCond (ID, Name, Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, UvalOutside)
VALUES (2, 'EN 673 declared U-value (example)', 0, 100, 0, 0, 0, 0);
INSERT INTO Conditions (ParentID, [Index], T, AirSpeed, AirDirection, RadiationFlux, Trad, Erad, hc, hr,
                        ConvectionModel, RadiationModel, C1, C2, C3, C4, C5, C6, C7, C8, Status, Timestamp)
VALUES (2, 1, 17.5, 0.0, 0, 0.0, 17.5, 1.0, 7.7, 0.0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100),
       (2, 2, 2.5, 0.0, 0, 0.0, 2.5, 1.0, 25.0, 0.0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100),
       (2, 3, 17.5, 0.0, 0, 0.0, 17.5, 1.0, 7.7, 0.0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100),
       (2, 4, 2.5, 0.0, 0, 0.0, 2.5, 1.0, 25.0, 0.0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100);

-- ---- Glass ----------------------------------------------------------------------------------
-- Clear soda-lime float: conductivity 1.0 W/mK and hemispherical emissivity 0.84 on both faces
-- (the uncoated soda-lime glass of EN 673 / ISO 10292, corrected emissivity 0.837). Their Tsol,
-- Rsol, Tvis, Rvis and colour are computed from the modelled spectra when the library is built;
-- the zeros here are replaced. MaterialID 10 is the blank library's float glass (Young's modulus
-- and Poisson's ratio for deflection).
INSERT INTO Glass (ID, Status, Timestamp, Name, ProductName, SpectralData, AngularFunction, Thickness, Tsol, Rsol1,
                   Rsol2, Tvis, Rvis1, Rvis2, Tir, emis1, emis2, Conductivity, Comment, Color, Manufacturer, Source,
                   Certification, Specularity, Tvis2, Tsol2, MaterialID)
VALUES (101, 0, 200, 'Clear float 3 mm', 'Generic clear 3', 1, 0, 3.0, 0, 0, 0, 0, 0, 0, 0, 0.84, 0.84, 1.0,
        'Example: generic clear float, modelled spectrum', 0, 'Example', 'Example', NULL, 0, 0, 0, 10),
       (102, 0, 200, 'Clear float 4 mm', 'Generic clear 4', 1, 0, 4.0, 0, 0, 0, 0, 0, 0, 0, 0.84, 0.84, 1.0,
        'Example: generic clear float, modelled spectrum', 0, 'Example', 'Example', NULL, 0, 0, 0, 10),
       (103, 0, 200, 'Clear float 6 mm', 'Generic clear 6', 1, 0, 6.0, 0, 0, 0, 0, 0, 0, 0, 0.84, 0.84, 1.0,
        'Example: generic clear float, modelled spectrum', 0, 'Example', 'Example', NULL, 0, 0, 0, 10),
       (104, 0, 200, 'Clear float 8 mm', 'Generic clear 8', 1, 0, 8.0, 0, 0, 0, 0, 0, 0, 0, 0.84, 0.84, 1.0,
        'Example: generic clear float, modelled spectrum', 0, 'Example', 'Example', NULL, 0, 0, 0, 10),
       (105, 0, 200, 'Clear float 10 mm', 'Generic clear 10', 1, 0, 10.0, 0, 0, 0, 0, 0, 0, 0, 0.84, 0.84, 1.0,
        'Example: generic clear float, modelled spectrum', 0, 'Example', 'Example', NULL, 0, 0, 0, 10);
-- Their optical-data heads (GlazingTypeID 2: monolithic); the spectra go under GlazingID.
INSERT INTO GlazingProperties (GlazingID, FileName, ProductName, NFRC_ID, Thickness, Conductivity, Manufacturer,
                               TIR, ef, eb, DataSource, KORV_Checksum, GlazingTypeID)
VALUES (1101, 'example-clear-3.dat', 'Generic clear 3', 101, 3.0, 1.0, 'Example', 0, 0.84, 0.84, 'Example model', 0, 2),
       (1102, 'example-clear-4.dat', 'Generic clear 4', 102, 4.0, 1.0, 'Example', 0, 0.84, 0.84, 'Example model', 0, 2),
       (1103, 'example-clear-6.dat', 'Generic clear 6', 103, 6.0, 1.0, 'Example', 0, 0.84, 0.84, 'Example model', 0, 2),
       (1104, 'example-clear-8.dat', 'Generic clear 8', 104, 8.0, 1.0, 'Example', 0, 0.84, 0.84, 'Example model', 0, 2),
       (1105, 'example-clear-10.dat', 'Generic clear 10', 105, 10.0, 1.0, 'Example', 0, 0.84, 0.84, 'Example model', 0, 2);

-- Coated and tinted glass with integrated properties only (no spectrum), with a colour for the
-- lists (Color packs red | green << 8 | blue << 16: a pale grey-blue, and bronze). These are typical,
-- rounded values of each kind, for illustration, not the data of a product: a pyrolytic
-- (hard-coat) low-e of emissivity 0.16 and a sputtered (soft-coat) single-silver low-e of
-- emissivity 0.04, both on 4 mm clear with the coating on the front face (emis1, Rsol1,
-- Rvis1), and a 6 mm bronze body tint (about the normal-incidence Tsol 0.48 and Tvis 0.53 the
-- fenestration chapter of the ASHRAE Handbook of Fundamentals lists for 6 mm bronze).
INSERT INTO Glass (ID, Status, Timestamp, Name, ProductName, SpectralData, AngularFunction, Thickness, Tsol, Rsol1,
                   Rsol2, Tvis, Rvis1, Rvis2, Tir, emis1, emis2, Conductivity, Comment, Color, Manufacturer, Source,
                   Certification, Specularity, Tvis2, Tsol2, MaterialID)
VALUES (111, 0, 200, 'Low-e hard coat 4 mm', 'Generic pyrolytic low-e 4', 0, 0, 4.0, 0.70, 0.11, 0.10, 0.82, 0.11,
        0.10, 0, 0.16, 0.84, 1.0, 'Example: typical pyrolytic low-e, integrated values', 14802130, 'Example', 'Example',
        NULL, 0, 0.82, 0.70, 10),
       (112, 0, 200, 'Low-e soft coat 4 mm', 'Generic sputtered low-e 4', 0, 0, 4.0, 0.55, 0.30, 0.25, 0.82, 0.05,
        0.06, 0, 0.04, 0.84, 1.0, 'Example: typical sputtered low-e, integrated values', 14802130, 'Example', 'Example',
        NULL, 0, 0.82, 0.55, 10),
       (121, 0, 200, 'Bronze tint 6 mm', 'Generic bronze 6', 0, 0, 6.0, 0.48, 0.05, 0.05, 0.53, 0.05, 0.05, 0,
        0.84, 0.84, 1.0, 'Example: typical bronze body tint, integrated values', 7244970, 'Example', 'Example', NULL, 0,
        0.53, 0.48, 10);

-- ---- Shading: a white indoor venetian blind --------------------------------------------------
-- Painted aluminium slats: opaque, solar and visible reflectance 0.70 on both faces, emissivity
-- 0.90, 0.2 mm thick, conductivity 160 W/mK (aluminium). 25 mm slats 20 mm apart at 45 degrees.
-- The permeability is the slats' openness, 1 - (25 sin 45 + 0.2 cos 45) / 20, as the editor
-- computes it from the geometry (a stored value that differs would be replaced on opening).
INSERT INTO ShadeMaterial (ID, Name, Source, SpectralData, AngularFunction, Thickness, Tsol1_d, Tsol2_d, Rsol1_d,
                           Rsol2_d, Tvis1_d, Tvis2_d, Rvis1_d, Rvis2_d, Tsol1_s, Tir, emis1, emis2, Conductivity,
                           Color, Certification, Status, Timestamp, Specularity, MaterialID, Version, Comment,
                           Manufacturer, ProductName)
VALUES (201, 'White slat (example)', 'Example', 0, 0, 0.2, 0, 0, 0.70, 0.70, 0, 0, 0.70, 0.70, 0, 0, 0.90, 0.90,
        160, 15133675, '', 0, 300, 2, 0, 1, 'Example: white painted aluminium slat', 'Example', 'Generic white slat');
INSERT INTO ShadingLayer (ID, Name, Type, ShadeMaterialID, PermeabilityFactor, Comment, Status, Timestamp, BSDFPath,
                          ConvectionFactor, ProductName, Manufacturer, Source, Version, Certification, OpticalOpenness)
VALUES (301, 'Venetian blind 25 mm white, 45 degrees (example)', 0, 201, 0.109045, 'Example: indoor venetian blind', 0,
        300, NULL, 1, 'Generic 25 mm blind', 'Example', 'Example', 1, '', 0);
INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, E2, TiltChoice)
VALUES (301, 25, 20, 45, 0, 5, 0, 0.90, 0.90, '45');

-- ---- Frames and dividers --------------------------------------------------------------------
-- Frame U-factors from the tables and charts of ISO 10077-1 (Annex D): metal without thermal
-- break 5.9; metal with thermal break, read off its chart at a smallest distance of about 20 mm
-- between the metal sections, 3.4 (rounded); softwood 70 mm deep, read off the wood chart, 1.7
-- (rounded); PVC hollow profile with three chambers, 2.0. Type 0 is a frame, 1 a divider; Source
-- 0 a generic record typed in. Colours: aluminium grey, wood brown, PVC white.
--
-- Edge of glass: ISO 10077-1 adds the linear thermal transmittance psi of the spacer along the
-- glass perimeter (Annex E, aluminium spacer with double low-e glazing: 0.05 W/mK in a metal
-- frame without thermal break, 0.11 with a thermal break, 0.08 in wood or PVC). Spread over the
-- 63.5 mm edge band this program uses, that is an edge-of-glass U-factor of
-- Uedge = Ucentre + psi / 0.0635 m, which the FrameEdge correlations below give
-- (Coefficient1 + Coefficient2 * Ucentre): the whole-window U is then the ISO 10077-1 one.
INSERT INTO FrameEdge (ID, Status, Timestamp, Name, Coefficient1, Coefficient2, Coefficient3, Coefficient4,
                       Coefficient5)
VALUES (1, 0, 400, 'Aluminium spacer, metal frame without thermal break (example)', 0.787, 1, 0, 0, 0),
       (2, 0, 400, 'Aluminium spacer, metal frame with thermal break (example)', 1.732, 1, 0, 0, 0),
       (3, 0, 400, 'Aluminium spacer, wood or PVC frame (example)', 1.260, 1, 0, 0, 0);
INSERT INTO frame (ID, Status, Timestamp, Name, Uval, U_edge, EdgeCorrelation, Pfd, WettedLength, Ucenter, Igthick,
                   Abs, Comment, Color, Source, Type)
VALUES (1, 0, 400, 'Aluminium, no thermal break (example)', 5.9, 0, 1, 60, 60, 0, 0, 0.5,
        'Example: ISO 10077-1 metal frame without thermal break', 12170420, 0, 0),
       (2, 0, 400, 'Aluminium, thermal break (example)', 3.4, 0, 2, 70, 70, 0, 0, 0.5,
        'Example: ISO 10077-1 metal frame with thermal break', 12170420, 0, 0),
       (3, 0, 400, 'Wood, softwood 70 mm (example)', 1.7, 0, 3, 80, 80, 0, 0, 0.5,
        'Example: ISO 10077-1 softwood frame', 3957910, 0, 0),
       (4, 0, 400, 'PVC, three chambers (example)', 2.0, 0, 3, 110, 110, 0, 0, 0.3,
        'Example: ISO 10077-1 PVC hollow profile', 16119285, 0, 0);
-- Dividers (glazing bars) of the same kinds, with the same spacer allowance on their edges:
-- DividerEdge rows give U_edge = Coefficient1 + Coefficient3 * Ucentre and the divider's own U
-- as Coefficient5, over every gap width.
INSERT INTO DividerEdge (ID, EdgeCorrelation, Status, Timestamp, Name, Type, GapMin, GapMax, Coefficient1,
                         Coefficient2, Coefficient3, Coefficient4, Coefficient5, Coefficient6, Coefficient7,
                         Coefficient8, Coefficient9)
VALUES (1, 1, 0, 400, 'Wood glazing bar, aluminium spacer (example)', 1, 0, 1000000, 1.260, 0, 1, 0, 1.7, 0, 0, 0, 0),
       (2, 2, 0, 400, 'Aluminium glazing bar, thermal break, aluminium spacer (example)', 1, 0, 1000000, 1.732, 0, 1, 0,
        3.4, 0, 0, 0, 0);
INSERT INTO divider (ID, Status, Timestamp, Name, Uval, U_edge, EdgeCorrelation, Pfd, WettedLength, Ucenter, Igthick,
                     Abs, Comment, Color, Source, Type)
VALUES (1, 0, 400, 'Wood glazing bar 25 mm (example)', 1.7, 0, 1, 25, 25, 0, 0, 0.5,
        'Example: softwood glazing bar', 3957910, 0, 1),
       (2, 0, 400, 'Aluminium glazing bar 25 mm, thermal break (example)', 3.4, 0, 2, 25, 25, 0, 0, 0.5,
        'Example: aluminium glazing bar with thermal break', 12170420, 0, 1);

-- A frame and a divider modelled in two dimensions: their cross-sections
-- (example-kalde-frame.kldx, example-kalde-divider.kldx: softwood around the double low-e argon
-- glazing of glazing system 3, as an equivalent solid of its centre U-factor) are solved by the
-- KALDE stand-in into the model files named here, which lie beside the library; f7example
-- imports them as the frame editor's Import does, so their U-factors, lengths, glazing values
-- and condensation resistance come from those results (the values below are replaced).
INSERT INTO frame (ID, Status, Timestamp, Name, Uval, U_edge, EdgeCorrelation, Pfd, WettedLength, Ucenter, Igthick,
                   Abs, Comment, Filename, Color, Source, Type)
VALUES (5, 0, 400, 'Wood, softwood 70 x 60 mm, modelled (example)', 0, 0, -1, 60, 60, 0, 0, 0.5,
        'Example: modelled softwood frame', 'example-kalde-frame.kld', 3957910, 0, 0);
INSERT INTO divider (ID, Status, Timestamp, Name, Uval, U_edge, EdgeCorrelation, Pfd, WettedLength, Ucenter, Igthick,
                     Abs, Comment, Filename, Color, Source, Type)
VALUES (3, 0, 400, 'Wood glazing bar 25 mm, modelled (example)', 0, 0, -1, 25, 25, 0, 0, 0.5,
        'Example: modelled softwood glazing bar', 'example-kalde-divider.kld', 3957910, 0, 1);

-- ---- Glazing systems ------------------------------------------------------------------------
-- Layers from outside to inside; gap widths in mm. Blank-library gases: 1 air, 2 argon, 3
-- krypton. All under the NFRC record, vertical, 1000 x 1000 mm.
INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, Timestamp, Height,
                    Width, ModelOptions, Comment, Manufacturer)
VALUES (1, 0, 'Single clear 3 mm (example)', 1, 1, 100, 90, 0, 500, 1000, 1000, 0,
        'Example: clear 3', 'Example'),
       (2, 0, 'Double clear, air (example)', 2, 1, 100, 90, 0, 500, 1000, 1000, 0,
        'Example: clear 4 / 12.7 air / clear 4', 'Example'),
       (3, 0, 'Double low-e, argon (example)', 2, 1, 100, 90, 0, 500, 1000, 1000, 0,
        'Example: clear 4 / 16 argon / soft low-e 4 (coating on face 3)', 'Example'),
       (4, 0, 'Triple low-e, krypton (example)', 3, 1, 100, 90, 0, 500, 1000, 1000, 0,
        'Example: soft low-e 4 (face 2) / 12 krypton / clear 4 / 12 krypton / soft low-e 4 (face 5)', 'Example'),
       (5, 0, 'Double clear with indoor venetian blind (example)', 3, 1, 100, 90, 0, 500, 1000, 1000, 0,
        'Example: clear 4 / 12.7 air / clear 4 / 50 air / white 25 mm blind at 45 degrees', 'Example'),
       (6, 0, 'Double hard low-e, air (example)', 2, 1, 100, 90, 0, 500, 1000, 1000, 0,
        'Example: clear 4 / 12.7 air / hard low-e 4 (coating on face 3)', 'Example'),
       (7, 0, 'Double bronze, air (example)', 2, 1, 100, 90, 0, 500, 1000, 1000, 0,
        'Example: bronze 6 / 12.7 air / clear 6', 'Example');
INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, Flip, GlassTimestamp, ShadeFlag)
VALUES (1, 1, 0, 101, 0, 200, 0),
       (2, 1, 0, 102, 0, 200, 0), (2, 2, 0, 102, 0, 200, 0),
       (3, 1, 0, 102, 0, 200, 0), (3, 2, 0, 112, 0, 200, 0),
       (4, 1, 0, 112, 1, 200, 0), (4, 2, 0, 102, 0, 200, 0), (4, 3, 0, 112, 0, 200, 0),
       (5, 1, 0, 102, 0, 200, 0), (5, 2, 0, 102, 0, 200, 0), (5, 3, 0, 301, 0, 300, 1),
       (6, 1, 0, 102, 0, 200, 0), (6, 2, 0, 111, 0, 200, 0),
       (7, 1, 0, 121, 0, 200, 0), (7, 2, 0, 103, 0, 200, 0);
INSERT INTO GapList (ParentID, [Index], ID, GasTimestamp, Thickness, Ventilated)
VALUES (2, 1, 1, (SELECT Timestamp FROM Gap WHERE ID = 1), 12.7, 0),
       (3, 1, 2, (SELECT Timestamp FROM Gap WHERE ID = 2), 16.0, 0),
       (4, 1, 3, (SELECT Timestamp FROM Gap WHERE ID = 3), 12.0, 0),
       (4, 2, 3, (SELECT Timestamp FROM Gap WHERE ID = 3), 12.0, 0),
       (5, 1, 1, (SELECT Timestamp FROM Gap WHERE ID = 1), 12.7, 0),
       (5, 2, 1, (SELECT Timestamp FROM Gap WHERE ID = 1), 50.0, 0),
       (6, 1, 1, (SELECT Timestamp FROM Gap WHERE ID = 1), 12.7, 0),
       (7, 1, 1, (SELECT Timestamp FROM Gap WHERE ID = 1), 12.7, 0);
-- The blind's openings: 10 mm at its top and bottom, none at the sides.
INSERT INTO ShadeList (ParentID, [Index], ID, Flip, ShadeTimestamp, At, Ab, Ar, Al)
VALUES (5, 3, 301, 0, 300, 10, 10, 0, 0);

-- ---- Windows --------------------------------------------------------------------------------
-- Window types of the blank library: 102 single vision, 100 two lites side by side, 101 two
-- lites stacked. A single-vision window has four frame sections, a two-lite one seven (its
-- mullion among them); a lite with glazing bars has its divider row, a lite without none.
INSERT INTO Window (ID, ChromicsIndex, Name, WintypeID, Tilt, PictureRef, Scratch, SpacerDepth, Sizeid, Width, Height,
                    ProjectedArea, NVisionAreas, EnvConditions, EnvTimestamp, Constraints, Status, Timestamp,
                    Description, Manufacturer)
VALUES (1, 0, 'Single vision 1200 x 1500, PVC (example)', 102, 90, 0, 0, 0, 0, 1200, 1500, 1.8, 1, 1, 100, 0, 0, 600,
        'Example: double low-e argon in a PVC frame', 'Example'),
       (2, 0, 'Side by side 2400 x 1500, aluminium (example)', 100, 90, 0, 0, 0, 0, 2400, 1500, 3.6, 2, 1, 100, 0, 0,
        600, 'Example: two lites of double low-e argon in a thermally broken aluminium frame', 'Example'),
       (3, 0, 'Single vision 1200 x 1500 with glazing bars, wood (example)', 102, 90, 0, 0, 0, 0, 1200, 1500, 1.8, 1,
        1, 100, 0, 0, 600, 'Example: triple low-e krypton in a wood frame, one horizontal and one vertical bar',
        'Example');
-- Window 4 has the modelled frame on all four sides and the modelled bars, so that its
-- condensation resistance and temperature view come from their models.
INSERT INTO Window (ID, ChromicsIndex, Name, WintypeID, Tilt, PictureRef, Scratch, SpacerDepth, Sizeid, Width, Height,
                    ProjectedArea, NVisionAreas, EnvConditions, EnvTimestamp, Constraints, Status, Timestamp,
                    Description, Manufacturer)
VALUES (4, 0, 'Single vision 1200 x 1500 with glazing bars, modelled wood (example)', 102, 90, 0, 0, 0, 0, 1200, 1500,
        1.8, 1, 1, 100, 0, 0, 600,
        'Example: double low-e argon in a modelled softwood frame, one horizontal and one vertical modelled bar',
        'Example');
INSERT INTO GlzSysList (ParentID, [Index], ChromicsIndex, GlzSysID, GlzSysTimestamp)
VALUES (1, 1, 0, 3, 500), (2, 1, 0, 3, 500), (2, 2, 0, 3, 500), (3, 1, 0, 4, 500), (4, 1, 0, 3, 500);
INSERT INTO FrameList (ParentID, [Index], FrameID, Width, FrameTimestamp, Area, EdgeArea, Uvalue, EdgeUvalue)
VALUES (1, 1, 4, 110, 400, 0, 0, 0, 0), (1, 2, 4, 110, 400, 0, 0, 0, 0),
       (1, 3, 4, 110, 400, 0, 0, 0, 0), (1, 4, 4, 110, 400, 0, 0, 0, 0),
       (2, 1, 2, 70, 400, 0, 0, 0, 0), (2, 2, 2, 70, 400, 0, 0, 0, 0), (2, 3, 2, 70, 400, 0, 0, 0, 0),
       (2, 4, 2, 70, 400, 0, 0, 0, 0), (2, 5, 2, 70, 400, 0, 0, 0, 0), (2, 6, 2, 70, 400, 0, 0, 0, 0),
       (2, 7, 2, 70, 400, 0, 0, 0, 0),
       (3, 1, 3, 80, 400, 0, 0, 0, 0), (3, 2, 3, 80, 400, 0, 0, 0, 0),
       (3, 3, 3, 80, 400, 0, 0, 0, 0), (3, 4, 3, 80, 400, 0, 0, 0, 0),
       (4, 1, 5, 60, 400, 0, 0, 0, 0), (4, 2, 5, 60, 400, 0, 0, 0, 0),
       (4, 3, 5, 60, 400, 0, 0, 0, 0), (4, 4, 5, 60, 400, 0, 0, 0, 0);
-- A new window (a copy of the template window -1) is framed as the library's first window of the
-- template's type, in PVC, not in the first frame of the list (bare aluminium).
UPDATE FrameList
SET FrameID = (SELECT f.FrameID FROM FrameList f JOIN Window w ON w.ID = f.ParentID AND w.ChromicsIndex = 0
               WHERE w.ID > 0 AND w.WintypeID = (SELECT WintypeID FROM Window WHERE ID = -1 AND ChromicsIndex = 0)
               ORDER BY w.ID, f.[Index] LIMIT 1)
WHERE ParentID = -1;
INSERT INTO DividerList (ParentID, DividerID, Width, NHorizontal, NVertical, DividerTimestamp, [Index], Area, EdgeArea,
                         Uvalue, EdgeUvalue)
VALUES (3, 1, 25, 1, 1, 400, 1, 0, 0, 0, 0),
       (4, 3, 25, 1, 1, 400, 1, 0, 0, 0, 0);

-- ---- The clear float model ------------------------------------------------------------------
-- Each clear float glass is a slab of soda-lime glass with parallel faces, in air, at normal
-- incidence, from 300 to 2500 nm in 5 nm steps. Each face reflects r = ((n - 1)/(n + 1))^2; the
-- slab passes tau = exp(-alpha d) once through; with every internal reflection summed,
--   T = (1 - r)^2 tau / (1 - r^2 tau^2),   R = r + r (1 - r)^2 tau^2 / (1 - r^2 tau^2),
-- the same from both sides. The refractive index is the dispersion formula for soda-lime float
-- of Rubin, Solar Energy Materials 12 (1985), n = A + B lambda^2 + C / lambda^2 (lambda in
-- micrometres). The absorption coefficient (1/mm) is a small constant, the broad ferrous-iron
-- band around 1050 nm and the ultraviolet edge:
--   alpha = Base + Iron exp(-((lambda - IronPeak) / IronWidth)^2) + Uv exp(-(lambda - 0.3) / UvDecay).
-- Base and Iron were chosen (a least-squares fit over the four targets) so that 3 mm and 6 mm
-- give the normal-incidence Tsol and Tvis that the fenestration chapter of the ASHRAE Handbook
-- of Fundamentals lists for generic clear glass: 3 mm Tsol 0.83, Tvis 0.90; 6 mm Tsol 0.77,
-- Tvis 0.88. f7example refuses to build the library when the program's optics, from the
-- written spectra, miss a target by more than 0.01.
CREATE TEMP TABLE ExampleSodaLime (A REAL, B REAL, C REAL, Base REAL, Iron REAL, IronPeak REAL, IronWidth REAL,
                                   Uv REAL, UvDecay REAL);
INSERT INTO ExampleSodaLime VALUES (1.5130, -0.003169, 0.003962, 0.004, 0.105, 1.05, 0.25, 2.0, 0.012);
CREATE TEMP TABLE ExampleSodaLimeGlass (GlassID INTEGER, GlazingID INTEGER, Thickness REAL, TargetTsol REAL,
                                        TargetTvis REAL);
INSERT INTO ExampleSodaLimeGlass VALUES (101, 1101, 3.0, 0.83, 0.90), (102, 1102, 4.0, NULL, NULL),
                                        (103, 1103, 6.0, 0.77, 0.88), (104, 1104, 8.0, NULL, NULL),
                                        (105, 1105, 10.0, NULL, NULL);
